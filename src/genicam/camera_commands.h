#pragma once

// The program's two commands for GenICam cameras, answered on the standard
// streams before any window exists (so without a display):
//   --list-cameras                           every camera found, and what it offers
//   --write-settings CAMERA FILE [--force] [--with-features]
//                                            a ready video settings file for it
//   --list-features CAMERA                   the camera's feature tree with values

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "genicam/camera_link.h"

namespace genicam {

// The exit code when `args` (the program name first) hold one of the
// commands, nothing otherwise.
std::optional<int> AnswerCameraCommands(std::span<char* const> args, std::ostream& out, std::ostream& err);

// What --list-features prints for a camera's tree.
std::string FeatureListText(const std::vector<components::CameraFeature>& features);

// The [GenICamFeatures] section that keeps every feature of the tree worth
// keeping (components::FeatureKeepable) at its current value, in the tree's
// order; the names of those whose value no line can hold go to *left.
std::string FeaturesSectionText(const std::vector<components::CameraFeature>& features,
                                std::vector<std::string>* left);

// What --list-cameras prints for these cameras.
std::string CameraListText(const std::vector<FoundCamera>& cameras);

// A video settings file that opens this (described) camera by `name`: its
// sensor, as much of it as the file's limits allow, on the camera's grid; the
// sixteen WOI windows on that grid; its trigger input when it has one; its
// pixel format. Empty, with *why, when the camera offers no format the
// program handles or its grid leaves no frame the file can hold.
std::string SettingsFileText(const FoundCamera& camera, const std::string& name, std::string* why);

}  // namespace genicam
