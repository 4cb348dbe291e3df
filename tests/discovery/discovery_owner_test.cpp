// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine's callback passes on to the owner: a set reply is only ever a
// set result, whatever code it carries, and only the three results anyone can
// act on get through.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "discovery/discovery_owner.h"

namespace {

// Records every call in arrival order, so each test can check which of the three channels a
// notification reached.
class RecordingOwner final : public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t nMessage, uintptr_t) override { ownerMessages.push_back(nMessage); }
    // The record is copied out of the owned pointer, which is freed when the call returns.
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override { replies.push_back(*record); }
    void PostSetResult(int32_t nResult) override { setResults.push_back(nResult); }

    std::vector<uint32_t> ownerMessages;
    std::vector<DeviceRecord> replies;
    std::vector<int32_t> setResults;
};

// A code a set reply carries, and whether OnDiscoveryNotify must pass it to PostSetResult.
struct SetReplyCase {
    int32_t code;
    bool passedOn;
};

class SetReplyFilter : public testing::TestWithParam<SetReplyCase> {};

TEST_P(SetReplyFilter, ASetReplyIsASetResultOrNothing)
{
    RecordingOwner owner;
    DeviceRecord block = ClearedRecord();
    PutFieldText(block.szIP, "10.0.0.9");
    // The block carries an IP, so a wrong route would deliver something that looks like a camera.
    OnDiscoveryNotify(ReplyKind::SetReply, GetParam().code, &block, &owner);

    EXPECT_TRUE(owner.replies.empty()) << "a set reply was taken for a camera";
    EXPECT_TRUE(owner.ownerMessages.empty()) << "a set reply was taken for a worker message";
    if (GetParam().passedOn)
        EXPECT_EQ(owner.setResults, std::vector<int32_t>{GetParam().code});
    else
        EXPECT_TRUE(owner.setResults.empty());
}

// Of the twelve codes, only SET_OK, SET_ERR_AUTH and SET_ERR_RIGHTS reach the owner. The others
// include the small codes that match failure and camera values elsewhere, the positive and
// negative limits of a 16-bit range, and -1.
INSTANTIATE_TEST_SUITE_P(EveryCode, SetReplyFilter,
                         testing::Values(SetReplyCase{0, false}, SetReplyCase{1, false}, SetReplyCase{2, false},
                                         SetReplyCase{3, false}, SetReplyCase{4, false}, SetReplyCase{5, false},
                                         SetReplyCase{0x7FFF, false}, SetReplyCase{SET_OK, true},
                                         SetReplyCase{SET_ERR_AUTH, true}, SetReplyCase{SET_ERR_RIGHTS, true},
                                         SetReplyCase{0x8003, false}, SetReplyCase{-1, false}),
                         [](const testing::TestParamInfo<SetReplyCase>& info) {
                             // GoogleTest test names allow only letters, digits and underscores,
                             // so the code is printed unsigned: -1 becomes Code4294967295.
                             return "Code" + std::to_string(static_cast<uint32_t>(info.param.code));
                         });

TEST(DiscoveryOwnerFilter, SearchReplyIsPassedOnAsAnOwnedCopy)
{
    RecordingOwner owner;
    DeviceRecord camera = ClearedRecord();
    PutFieldText(camera.szIP, "10.0.0.7");
    camera.bSeen = 1;
    // Code 4 with a search reply is what the engine reports for a camera.
    OnDiscoveryNotify(ReplyKind::SearchReply, 4, &camera, &owner);
    PutFieldText(camera.szIP, "10.0.0.8");  // the engine reuses its record after the call

    ASSERT_EQ(owner.replies.size(), 1u);
    EXPECT_EQ(FieldText(owner.replies[0].szIP), "10.0.0.7");
    EXPECT_TRUE(owner.setResults.empty());
}

TEST(DiscoveryOwnerFilter, NothingReachesAMissingOwnerOrComesWithoutARecord)
{
    DeviceRecord camera = ClearedRecord();
    OnDiscoveryNotify(ReplyKind::SearchReply, 4, &camera, nullptr);  // must not crash
    RecordingOwner owner;
    // A missing record, or a reply kind other than search or set, is dropped even when the code is
    // SET_OK.
    OnDiscoveryNotify(ReplyKind::SearchReply, 4, nullptr, &owner);
    OnDiscoveryNotify(ReplyKind::SetReply, SET_OK, nullptr, &owner);
    OnDiscoveryNotify(ReplyKind::Other, SET_OK, &camera, &owner);
    EXPECT_TRUE(owner.replies.empty());
    EXPECT_TRUE(owner.setResults.empty());
}

}  // namespace
