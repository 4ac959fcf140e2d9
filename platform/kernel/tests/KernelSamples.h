#pragma once
// The operator the kernel's tests and snapshots log in with.

#include "ServerConnection.h"

namespace kernel_samples {

inline qor::platform::OperatorInfo SampleOperator() {
    qor::platform::OperatorInfo op;
    op.nodeCode = "01";
    op.groupCode = "BO001";
    op.groupName = "大剧院售票处";
    op.userCode = "zhangw";
    op.userName = "张伟";
    op.userLevel = "G";
    op.ownerCode = "DF001";
    op.subOwnerCode = "TC001";
    op.subOwnerCodes = {"TC001", "TC002"};
    op.userId = 1003;
    return op;
}

}  // namespace kernel_samples
