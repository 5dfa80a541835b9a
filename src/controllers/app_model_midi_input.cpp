// AppModel's MIDI input of learned links: made once, at start-up when a stored link has a MIDI trigger
// or when a MIDI link is first learned; every message it delivers goes to handleMIDIMessage.
#include "app/app_model.h"

namespace tessaron {

void AppModel::startMIDIInput() {
    TESSARON_ASSERT_MAIN();
    if (midi) return;
    midi = m_services.makeMidiInput(*this);
    if (!midi) return;
    midi->onMessage = [model = weak()](const MIDIMessage& received) {
        if (AppModel* m = model.lock()) m->handleMIDIMessage(received);
    };
}

}  // namespace tessaron
