// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the listed cameras that cannot be told apart on the wire: one MAC
// answering from two addresses, one address answered by two MACs, and a
// camera answering at this computer's own address. Every front end marks and
// refuses by these findings, so none derives the rule again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_record.h"

enum class ConflictKind {
    Mac,       // the camera's MAC also answers from another address
    Ip,        // another MAC answers at the camera's address
    Computer,  // the camera answers at an address of this computer
};

// One conflict a camera takes part in, naming the other party: the other
// record's MAC text and address, or (Computer) an empty MAC and the
// computer's address.
struct CameraConflict {
    ConflictKind kind;
    std::string mac;
    std::string ip;

    bool operator==(const CameraConflict&) const = default;
};

// For each camera, in the same order, the conflicts it takes part in, each
// kind in the order of the other party's row. Cameras whose address text is
// empty take part in no address conflict.
std::vector<std::vector<CameraConflict>> FindCameraConflicts(const std::vector<DeviceRecord>& cameras,
                                                             const std::vector<std::string>& computerAddresses);

// "mac", "ip" or "computer": the stable name scripts read.
std::string_view ConflictKindName(ConflictKind kind);
