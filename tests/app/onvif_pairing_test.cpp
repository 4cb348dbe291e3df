// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onvif_pairing.h"

#include <gtest/gtest.h>

namespace {

DeviceRecord NativeAt(const char* ip)
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, ip);
    return record;
}

onvif::OnvifCamera OnvifAt(const char* ip)
{
    onvif::OnvifCamera camera;
    camera.endpoint = "urn:uuid:1";
    camera.ip = ip;
    camera.port = 80;
    return camera;
}

// PairedNativeCamera returns the index of the first native record whose address equals the ONVIF
// camera's, so the duplicate at .11 yields 1, and -1 when none matches; the comparison is of whole
// addresses, not prefixes.
TEST(OnvifPairing, PairsOnlyTheCameraAtTheSameAddress)
{
    const std::vector<DeviceRecord> natives = {NativeAt("192.168.1.10"), NativeAt("192.168.1.11"),
                                               NativeAt("192.168.1.11")};
    EXPECT_EQ(PairedNativeCamera(natives, OnvifAt("192.168.1.11")), 1);
    EXPECT_EQ(PairedNativeCamera(natives, OnvifAt("192.168.1.1")), -1);
    // A prefix of an address is another address.
    EXPECT_EQ(PairedNativeCamera(natives, OnvifAt("192.168.1.101")), -1);
}

// An empty address never matches, not even another empty one.
TEST(OnvifPairing, CameraWithoutAnIPv4AddressIsNeverPaired)
{
    const std::vector<DeviceRecord> natives = {NativeAt("")};
    EXPECT_FALSE(IsSameCamera(natives[0], OnvifAt("")));
    EXPECT_EQ(PairedNativeCamera(natives, OnvifAt("")), -1);
}

}  // namespace
