// Controller jobs: their words, families, the pickers' sections, equality and hashing, and the JSON form
// with its reading rules.
#include "controllers/controller_job.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/core/json.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using K = ControllerJob::Kind;

// Makes one job of every kind, all asked for with number 3, for the JSON round trip. The other
// tests work from tables of exact expectations: words, families, menu sections and reading
// results. A job is a kind plus a number that counts only for numbered kinds, and equality,
// hashing and the written form all rest on that. Reading gives either a job or a failure text, and
// the tests hold the two apart.
std::vector<Job> controllerJobEveryJob() {
    std::vector<Job> jobs;
    for (int k = 0; k < Job::kindCount; ++k) jobs.emplace_back(static_cast<K>(k), 3);
    return jobs;
}

TEST(ControllerJob, TitlesLabelsAndCaptions) {
    struct Case {
        Job job;
        const char* title;
        const char* label;
        const char* caption;
    };
    // Numbers go into the words as they are, without clamping: 0 and -4 appear unchanged. A
    // numbered job's key caption is the bare number, while other jobs repeat their short label. A
    // bare kind in a row converts to a Job.
    const Case cases[] = {
        {Job::scene(3), "Scene 3", "Scene 3", "3"},
        {Job::solo(2), "Card 2 alone", "Solo 2", "2"},
        {Job::layerMix(3), "Layer 3's mix", "Layer 3", "3"},
        {Job::layer(1), "Layer 1 in and out", "Layer 1", "1"},
        {Job::scene(0), "Scene 0", "Scene 0", "0"},
        {Job::picture(7), "Picture 7", "Picture 7", "7"},
        {Job::card(-4), "Card -4 on and off", "Card -4", "-4"},
        {K::previousPicture, "Previous picture", "Previous", "Previous"},
        {K::crossfade, "Crossfade between two scenes", "A \u2194 B", "A \u2194 B"},
        {K::nudgeBack, "Nudge the beat back", "Nudge \u2212", "Nudge \u2212"},
        {K::nudgeOn, "Nudge the beat on", "Nudge +", "Nudge +"},
        {K::tap, "Tap tempo", "Tap", "Tap"},
        {K::glideLength, "How long a scene takes to come in", "Glide", "Glide"},
        {K::nextPadSet, "Next pad set", "Next set", "Next set"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.job.title(), c.title);
        EXPECT_EQ(c.job.shortLabel(), c.label) << c.title;
        EXPECT_EQ(c.job.keyCaption(), c.caption) << c.title;
    }
    // The flag asks for the wording on a dial. It turns card 5 from a switch into a mix, but
    // leaves a solo as it was.
    EXPECT_EQ(Job::card(5).partTitle(true), "Card 5's mix");
    EXPECT_EQ(Job::card(5).partTitle(false), "Card 5 on and off");
    EXPECT_EQ(Job::card(5).shortLabel(), "Card 5");
    EXPECT_EQ(Job::solo(5).partTitle(true), "Card 5 alone");
    EXPECT_EQ(Job(K::master).partTitle(true), "Master");
}

TEST(ControllerJob, FamiliesFollowTheJobs) {
    using F = Job::Family;
    EXPECT_EQ(Job::scene(1).family(), F::scenes);
    // The family goes by use, not by name: the crossfade sits with the scenes, and a layer's mix
    // with the cards.
    EXPECT_EQ(Job(K::crossfade).family(), F::scenes);
    EXPECT_EQ(Job(K::bypass).family(), F::holds);
    EXPECT_EQ(Job::picture(2).family(), F::pictures);
    EXPECT_EQ(Job(K::nudgeOn).family(), F::tempo);
    EXPECT_EQ(Job::layerMix(2).family(), F::cards);
    EXPECT_EQ(Job(K::intensity).family(), F::masters);
    EXPECT_EQ(Job(K::pin).family(), F::song);
    EXPECT_EQ(Job(K::nextPadSet).family(), F::padSets);
}

TEST(ControllerJob, MenuSectionsForButtonsAndDials) {
    // Reduces the sections to title and size, so that one comparison covers their order, names and
    // counts.
    auto shape = [](bool continuous) {
        std::vector<std::pair<std::string, std::size_t>> sections;
        for (const auto& s : Job::menuSections(continuous)) sections.emplace_back(s.title, s.jobs.size());
        return sections;
    };
    using Shape = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(shape(false), (Shape{{"The song", 4},
                                   {"Scenes", 8},
                                   {"Held while pressed", 3},
                                   {"Pictures", 10},
                                   {"Tempo", 3},
                                   {"Pad sets", 1},
                                   {"A card on and off", 8},
                                   {"A card alone", 8},
                                   {"A layer in and out", 3}}));
    // Dials get a list of their own: jobs that are a matter of more or less, such as the mixes,
    // and none of the buttons' sections for tempo, pictures or pad sets.
    EXPECT_EQ(shape(true), (Shape{{"Scenes", 3}, {"Masters", 2}, {"A card's mix", 8}, {"A layer's mix", 3}}));

    const auto buttons = Job::menuSections(false);
    // Index 3 is the Pictures section of ten jobs: it opens with picture 1, and its last two
    // places, 8 and 9, go to previous and next.
    EXPECT_EQ(buttons[3].jobs.front(), Job::picture(1));
    EXPECT_EQ(buttons[3].jobs[8], Job(K::previousPicture));
    EXPECT_EQ(buttons[3].jobs[9], Job(K::nextPicture));
    // Layers are offered from 2 to 4, which gives the count of three above. Layer 1 is a valid job
    // but is not on the menu.
    EXPECT_EQ(buttons[8].jobs, (std::vector<Job>{Job::layer(2), Job::layer(3), Job::layer(4)}));
    EXPECT_EQ(Job::menuSections(true)[3].jobs.front(), Job::layerMix(2));
}

TEST(ControllerJob, EqualityAndHashing) {
    EXPECT_NE(Job::card(2), Job::card(3));
    EXPECT_NE(Job::card(2), Job::solo(2));
    EXPECT_EQ(Job(K::freeze), Job(K::freeze));
    EXPECT_EQ(Job(K::freeze, 7), Job(K::freeze));  // a number on a job without one is dropped

    // Card 2 and solo 2 share a number, and cards 2 and 3 a kind, yet all four entries stay apart:
    // both halves take part in equality.
    std::unordered_set<Job> set{Job::card(2), Job::card(3), Job::solo(2), K::freeze};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(Job::card(2)));
    EXPECT_FALSE(set.contains(Job::card(4)));
    // Equal jobs must hash alike for the set to find them. Different jobs may collide, so no
    // inequality of hashes is expected.
    EXPECT_EQ(std::hash<Job>{}(Job::card(2)), std::hash<Job>{}(Job::card(2)));
}

TEST(ControllerJob, WritesTheCanonicalFormAndReadsEveryJobBack) {
    EXPECT_EQ(Job::scene(3).toJSON().dump(), R"({"scene":{"_0":3}})");
    // A job without a number still carries an empty object, so both forms are an object with a
    // single member.
    EXPECT_EQ(Job(K::freeze).toJSON().dump(), R"({"freeze":{}})");
    for (const Job& job : controllerJobEveryJob()) {
        const Job::Reading back = Job::read(job.toJSON());
        ASSERT_TRUE(back.job) << job.title() << ": " << back.failure;
        // Holds for kinds without a number too, because the 3 they were made with was dropped on
        // construction.
        EXPECT_EQ(*back.job, job);
    }
    // The smallest 64-bit integer, written as a subtraction because 9223372036854775808 does not
    // fit a long long before the minus is applied.
    const Job big = Job::scene(-9223372036854775807LL - 1);
    EXPECT_EQ(Job::fromJSON(big.toJSON()), big);
}

TEST(ControllerJob, ReadingFollowsItsRules) {
    // Both no known kind and more than one give this text, so it has to match to the letter.
    const std::string wrongCount = "Invalid number of keys found, expected one.";
    struct Case {
        const char* json;
        std::optional<Job> job;
        bool countFailure = false;
    };
    // Unknown names are left out of the count: "spin" alone counts as none, while "spin" beside
    // "tap" counts as one and reads. A number may be written 4.0 but not 2.5 or "2", and
    // 9223372036854775808 is one past the largest value allowed. A kind without a number still
    // needs an object, whose members are ignored.
    const Case cases[] = {
        {R"({"scene":{"_0":1},"freeze":{}})", std::nullopt, true},
        {R"({})", std::nullopt, true},
        {R"({"spin":{}})", std::nullopt, true},
        {R"({"spin":{},"tap":{}})", Job(K::tap)},
        {R"({"scene":{}})", std::nullopt},
        {R"({"scene":{"_0":2.5}})", std::nullopt},
        {R"({"scene":{"_0":"2"}})", std::nullopt},
        {R"({"scene":[2]})", std::nullopt},
        {R"({"scene":{"_0":4.0,"extra":true}})", Job::scene(4)},
        {R"({"freeze":{"_0":1}})", Job(K::freeze)},
        {R"({"freeze":null})", std::nullopt},
        {R"({"freeze":3})", std::nullopt},
        {R"({"freeze":[]})", std::nullopt},
        {R"(["freeze"])", std::nullopt},
        {R"({"layerMix":{"_0":-2}})", Job::layerMix(-2)},
        {R"({"card":{"_0":9223372036854775808}})", std::nullopt},
    };
    for (const Case& c : cases) {
        const Job::Reading r = Job::read(Json::parse(c.json));
        EXPECT_EQ(r.job, c.job) << c.json;
        // The failure text is empty exactly when a job was read.
        EXPECT_EQ(r.failure.empty(), c.job.has_value()) << c.json;
        if (c.countFailure) {
            EXPECT_EQ(r.failure, wrongCount) << c.json;
        } else if (!c.job) {
            // Here the kind was found but its content was not readable, so the message must be
            // another one.
            EXPECT_NE(r.failure, wrongCount) << c.json;
        }
    }
}

}  // namespace
}  // namespace tessaron
