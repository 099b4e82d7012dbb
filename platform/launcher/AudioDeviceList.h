// MERGE: the audio layer's device listing, declared here only until platform/host/audio
// declares it in AudioOutput.h (with the same signature). Then this file and its .cpp go, and
// the launcher includes AudioOutput.h instead.
#pragma once

#include <string>
#include <vector>

// The names of the sound devices that --audio-device takes; empty with `error` saying why
// when they cannot be listed.
std::vector<std::string> ListAudioDevices(std::string& error);
