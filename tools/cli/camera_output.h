// How the command-line tool prints cameras: one text line each, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "discovery/device_record.h"

void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras);
void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras);
// One camera as a JSON object on one line, with the fields the list uses.
std::string CameraJsonObject(const DeviceRecord& camera);
