// MERGE: stands in for the audio layer's ListAudioDevices until that lands (see the header):
// it lists nothing and says so, so that --list-audio-devices fails plainly instead of
// printing an empty list, and --audio-device names go unchecked to the output.
#include "platform/launcher/AudioDeviceList.h"

std::vector<std::string> ListAudioDevices(std::string& error) {
  error = "this build of Quendrel cannot list sound devices yet";
  return {};
}
