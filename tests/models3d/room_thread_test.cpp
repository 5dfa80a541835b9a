// The room thread on Mesa's EGL: jobs run in order on a thread of their own with its context current
// (one sharing nothing with the main one), pictures drawn there are shown in the main context once
// finished and never while being drawn, objects kept there are made and destroyed there, and ending it
// destroys what it keeps and drops later jobs.
#include "models3d/room_thread.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gl/current_context.h"
#include "platform/gl/fence.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

class RoomThreads : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        m_room = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
        ASSERT_TRUE(m_room);
    }
    void TearDown() override {
        if (m_room) m_room->end();
    }

    // Waits (a few seconds at most) for the picture to show something numbered at least `number`.
    std::optional<RoomPicture::Shown> shownAtLeast(RoomScreen& screen, RoomPicture& picture,
                                                   std::uint64_t number) {
        for (int i = 0; i < 1000; ++i) {
            if (const auto shown = screen.show(picture); shown && shown->number >= number) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<RoomThread> m_room;
};

void paint(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST(RoomThread, NeedsAContextItCanMakeCurrent) { EXPECT_FALSE(RoomThread::start(nullptr)); }

TEST_F(RoomThreads, JobsRunInOrderOnTheRoomThreadWithItsContextCurrent) {
    std::vector<int> order;
    std::thread::id ran;
    bool current = false;
    for (int i = 0; i < 3; ++i) m_room->post([&, i] { order.push_back(i); });
    m_room->post([&] {
        ran = std::this_thread::get_id();
        current = gl::hasCurrentContext() && m_room->isCurrent();
    });
    m_room->finishJobs();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_TRUE(current);
    EXPECT_FALSE(m_room->isCurrent());
}

// The main thread shows nothing while the first picture is being drawn and goes on without waiting;
// once finished, the picture is shown with the colour the room drew, at the size it was drawn, and the
// room keeps it in its own context. A second picture drawn meanwhile leaves the shown one as it was
// until it is finished itself.
TEST_F(RoomThreads, APictureIsShownInTheMainContextOnceFinished) {
    const auto picture = std::make_shared<RoomPicture>();
    RoomScreen screen;
    std::promise<void> go;
    std::shared_future<void> going = go.get_future().share();
    std::array<int, 3> kept{};
    m_room->post([picture, going, &kept] {
        going.wait();
        picture->draw(8, 6, [](const gl::Framebuffer&) { paint(1, 0, 0); });
        const gl::Image image = gl::Framebuffer(*picture->roomTexture()).read();
        kept = {image.width, image.height, image.pixel(3, 3)[0]};
    });
    EXPECT_FALSE(screen.show(*picture));  // the room is busy: the main thread does not wait for it
    go.set_value();
    const auto red = shownAtLeast(screen, *picture, 1);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->width, 8);
    EXPECT_EQ(red->height, 6);
    const gl::Image first = gl::Framebuffer(*red->texture).read();
    EXPECT_EQ(first.pixel(3, 3)[0], 255);
    EXPECT_EQ(first.pixel(3, 3)[1], 0);
    m_room->finishJobs();
    EXPECT_EQ(kept, (std::array<int, 3>{8, 6, 255}));

    std::promise<void> drawn;
    std::promise<void> finish;
    std::shared_future<void> finishing = finish.get_future().share();
    m_room->post([picture, &drawn, finishing] {
        picture->draw(4, 4, [&](const gl::Framebuffer&) {
            paint(0, 1, 0);
            glFinish();
            drawn.set_value();
            finishing.wait();
        });
    });
    drawn.get_future().wait();
    const auto during = screen.show(*picture);
    ASSERT_TRUE(during);
    EXPECT_EQ(during->number, 1u);
    EXPECT_NE(during->texture, nullptr);
    EXPECT_EQ(gl::Framebuffer(*during->texture).read().pixel(1, 1)[0], 255);
    finish.set_value();
    const auto green = shownAtLeast(screen, *picture, 2);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->width, 4);
    EXPECT_NE(green->texture, red->texture);
    const gl::Image second = gl::Framebuffer(*green->texture).read();
    EXPECT_EQ(second.pixel(1, 1)[0], 0);
    EXPECT_EQ(second.pixel(1, 1)[1], 255);
}

// Pictures drawn while one is shown leave its texture as it was. Of pictures finished together, the
// one before the newest is shown next, in the screen's other texture, and the newest at the show after
// (a turning view's frames finished close together are each shown, one a frame); older ones are passed
// over. A picture let go of after its room has ended goes quietly.
TEST_F(RoomThreads,
       PicturesFinishedTogetherAreShownOneACallAndTheTextureShownIsNotWrittenUntilTheNextButOne) {
    auto picture = std::make_shared<RoomPicture>();
    RoomScreen screen;
    m_room->post([picture] { picture->draw(2, 2, [](const gl::Framebuffer&) { paint(0, 0, 1); }); });
    const auto blue = shownAtLeast(screen, *picture, 1);
    ASSERT_TRUE(blue);
    for (int i = 0; i < 4; ++i)
        m_room->post([picture] { picture->draw(2, 2, [](const gl::Framebuffer&) { paint(1, 1, 0); }); });
    m_room->post([picture] { picture->draw(3, 2, [](const gl::Framebuffer&) { paint(0, 1, 1); }); });
    m_room->finishJobs();
    EXPECT_EQ(gl::Framebuffer(*blue->texture).read().pixel(0, 0)[2], 255);
    const auto before = screen.show(*picture);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->number, 5u);
    EXPECT_NE(before->texture, blue->texture);
    EXPECT_EQ(before->width, 2);
    EXPECT_EQ(gl::Framebuffer(*before->texture).read().pixel(0, 0)[0], 255);
    EXPECT_EQ(gl::Framebuffer(*blue->texture).read().pixel(0, 0)[2], 255);
    const auto last = screen.show(*picture);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->number, 6u);
    EXPECT_EQ(last->width, 3);
    EXPECT_EQ(gl::Framebuffer(*last->texture).read().pixel(0, 0)[0], 0);
    EXPECT_EQ(gl::Framebuffer(*last->texture).read().pixel(0, 0)[2], 255);
    EXPECT_EQ(screen.show(*picture)->number, 6u);
    EXPECT_EQ(gl::Framebuffer(*before->texture).read().pixel(0, 0)[0], 255);
    EXPECT_FALSE(picture->draw(0, 2, [](const gl::Framebuffer&) {}));
    m_room->end();
    picture.reset();
}

// A frame of one sample a pixel is read back on the room's reader: the room goes on at once, and the
// picture shows once read, with the colour and size drawn. A multisampled frame is not the reader's,
// and ending the room with a read queued waits for nothing and leaves nothing behind.
TEST_F(RoomThreads, AQuickFrameIsReadBackOnTheReaderWhileTheRoomGoesOn) {
    const auto picture = std::make_shared<RoomPicture>();
    RoomScreen screen;
    std::optional<std::shared_future<void>> read;
    bool multisampledRead = true;
    m_room->post([&] {
        const std::shared_ptr<gl::MultisampleTarget> target = gl::MultisampleTarget::make(8, 6, 1);
        const std::unique_ptr<gl::MultisampleTarget> smooth = gl::MultisampleTarget::make(8, 6, 4);
        if (!target || !smooth) return;
        target->bind();
        paint(0, 0, 1);
        read = RoomPicture::readOnReader(picture, *target, gl::Fence::insert());
        multisampledRead = smooth->samples() > 1 &&
                           RoomPicture::readOnReader(picture, *smooth, gl::Fence::insert()).has_value();
        // The target stays as drawn until the read is done.
        if (read) read->wait();
    });
    m_room->finishJobs();
    ASSERT_TRUE(read);
    EXPECT_FALSE(multisampledRead);
    const auto blue = screen.show(*picture);
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->number, 1u);
    EXPECT_EQ(blue->width, 8);
    EXPECT_EQ(blue->height, 6);
    const gl::Image image = gl::Framebuffer(*blue->texture).read();
    EXPECT_EQ(image.pixel(4, 3)[0], 0);
    EXPECT_EQ(image.pixel(4, 3)[2], 255);

    // A view's frame kept on the room, whose holder waits for its read as the views' do: ending the room
    // finishes the read before the reader goes.
    struct Held {
        std::shared_ptr<gl::MultisampleTarget> target;
        std::optional<std::shared_future<void>> read;
        ~Held() {
            if (read) read->wait();
        }
    };
    m_room->post([&] {
        auto held = std::make_shared<Held>();
        held->target = gl::MultisampleTarget::make(4, 4, 1);
        if (!held->target) return;
        held->target->bind();
        paint(1, 0, 0);
        held->read = RoomPicture::readOnReader(picture, *held->target, gl::Fence::insert());
        m_room->keep(held);
    });
    m_room->finishJobs();
    m_room->end();
    const auto red = screen.show(*picture);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->number, 2u);
    EXPECT_EQ(red->width, 4);
    EXPECT_EQ(gl::Framebuffer(*red->texture).read().pixel(1, 1)[0], 255);
}

// What a room object holds is made and destroyed on the room thread: when its handle goes, or, for one
// still held, when the thread ends; later jobs are dropped.
TEST_F(RoomThreads, ObjectsLiveAndDieOnTheRoomThread) {
    struct Made {
        std::thread::id* died = nullptr;
        GLuint vertexArray = 0;  // of the room context alone
        ~Made() {
            glDeleteVertexArrays(1, &vertexArray);
            *died = std::this_thread::get_id();
        }
    };
    std::thread::id madeOn, firstDied, secondDied;
    auto made = [&](std::thread::id* died) {
        return [&madeOn, died] {
            madeOn = std::this_thread::get_id();
            auto m = std::make_shared<Made>();
            m->died = died;
            glGenVertexArrays(1, &m->vertexArray);
            glBindVertexArray(m->vertexArray);  // a vertex array from here on
            glBindVertexArray(0);
            return m;
        };
    };
    auto first = std::make_unique<RoomObject<Made>>(m_room, made(&firstDied));
    bool reached = false;
    first->post([&](Made& m) { reached = glIsVertexArray(m.vertexArray) == GL_TRUE; });
    first.reset();
    m_room->finishJobs();
    EXPECT_TRUE(reached);
    EXPECT_NE(madeOn, std::this_thread::get_id());
    EXPECT_EQ(firstDied, madeOn);

    RoomObject<Made> second(m_room, made(&secondDied));
    m_room->finishJobs();
    const std::thread::id roomThread = madeOn;
    m_room->end();
    EXPECT_EQ(secondDied, roomThread);
    bool ranAfterEnd = false;
    second.post([&](Made&) { ranAfterEnd = true; });
    m_room->post([&] { ranAfterEnd = true; });
    EXPECT_FALSE(ranAfterEnd);
}

}  // namespace
}  // namespace tessaron
