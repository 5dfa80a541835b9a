// The controller's screen picture: asked for at most at the host's rate, copied into three textures
// used in turn (so a texture a frame still reads is not written again until two pictures later), with
// its mipmaps made right after the copy.
#include <cmath>

#include "models3d/controller_renderer.h"
#include "models3d/upload_image.h"
#include "platform/core/clock.h"
#include "platform/gl/mip_texture.h"

namespace tessaron {

void ControllerRenderer::refreshScreen() {
    if (!screenImage || !screenMesh || *screenMesh < 0 || *screenMesh >= static_cast<int>(meshes.size())) {
        return;
    }
    const double now = hostSeconds();
    const double interval = screenRate > 1 ? 1 / screenRate : 1.0;
    if (now - screenDrawn < interval) return;
    screenDrawn = now;  // a picture that fails to come still uses up its turn
    const std::optional<BytePixels> picture = screenImage();
    if (!picture || picture->width < 1 || picture->height < 1) return;

    const bool fits = screenTextures.size() == 3 && screenTextures.front()->width() == picture->width &&
                      screenTextures.front()->height() == picture->height;
    if (!fits) {
        screenTextures.clear();
        for (int i = 0; i < 3; ++i) {
            auto texture =
                std::make_shared<gl::MipTexture>(picture->width, picture->height, gl::TextureFormat::rgba8);
            if (texture->id() != 0) screenTextures.push_back(std::move(texture));
        }
        if (screenTextures.size() != 3) {
            screenTextures.clear();
            return;
        }
    }
    screenTurn = (screenTurn + 1) % 3;
    gl::MipTexture& target = *screenTextures[static_cast<std::size_t>(screenTurn)];
    const ImageBytes image{picture->width, picture->height, picture->rgba.data(), picture->rgba.size()};
    if (!uploadImage(target, image)) return;
    target.generateMipmaps();
    meshes[static_cast<std::size_t>(*screenMesh)].texture =
        screenTextures[static_cast<std::size_t>(screenTurn)];
}

}  // namespace tessaron
