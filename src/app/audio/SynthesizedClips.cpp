#include "app/audio/SynthesizedClips.h"

namespace bh {

void RegisterSynthesizedClips(Game&) {}

}  // namespace bh
