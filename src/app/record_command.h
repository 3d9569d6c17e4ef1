#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "capture/recording_session.h"

// `--record SETTINGS FOLDER [--frames N | --seconds S] [--every N]
// [--format bmp|png|tiff] [--name BASE]`: opens the camera of the settings
// file without a window, records as the dialog does, prints the progress on
// one line and the end counts, and exits
//   0 when every frame was written and none was lost,
//   3 when frames were lost or dropped (the files written are complete),
//   1 when the camera or the folder cannot be used (the reason on `err`),
//   2 on a usage error.
// SIGINT and SIGTERM end the recording: the frames taken are written, the
// index is closed and the camera let go. Nothing when `args` has no --record.
// The components must be registered first.
std::optional<int> AnswerRecordCommand(std::span<char* const> args, std::ostream& out, std::ostream& err);

// What the arguments after --record ask for: the settings file and the
// choice, or the usage error in the user's words.
struct RecordRequest {
  std::string settings;
  RecordChoice choice;
  std::string error;  // not empty: a usage error
};
RecordRequest ParseRecordArguments(std::span<char* const> args);
