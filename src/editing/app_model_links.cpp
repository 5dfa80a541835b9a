// Learned key and MIDI links: the entry of the MIDI input's messages. Learning and the links that a
// message drives come here.
#include "app/app_model.h"

namespace tessaron {

void AppModel::handleMIDIMessage(const MIDIMessage& received) {
    TESSARON_ASSERT_MAIN();
    (void)received;  // no learning and no links yet: the message changes nothing
}

}  // namespace tessaron
