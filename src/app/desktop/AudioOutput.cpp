#include "app/desktop/AudioOutput.h"

namespace bh {

bool AudioOutput::Open(Game&) { return false; }

void AudioOutput::Close() {}

}  // namespace bh
