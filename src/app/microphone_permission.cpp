// The system's microphone permission. Plain Linux grants audio capture without asking; the answer still
// comes through InputTap, where a portal or a sandbox may refuse it.
#include <functional>
#include <utility>

#include "app/app_ports.h"
#include "audio/input_tap.h"

namespace tessaron {

MicrophonePermission& MicrophonePermission::system() {
    class SystemPermission final : public MicrophonePermission {
    public:
        Status status() const override { return m_status; }
        void request(std::function<void(bool)> answer) override {
            InputTap::permissionAnswer(true, [this, answer = std::move(answer)](bool granted) {
                m_status = granted ? Status::granted : Status::denied;
                if (answer) answer(granted);
            });
        }

    private:
        Status m_status = Status::granted;
    };
    static SystemPermission permission;
    return permission;
}

}  // namespace tessaron
