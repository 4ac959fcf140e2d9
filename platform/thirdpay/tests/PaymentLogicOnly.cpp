// A program that links the payment logic and nothing of the server: it links
// only when every library beneath the payment logic links what it uses.

#include "PayProvider.h"

int main() {
    const auto channel = qor::platform::PayChannelOfCode(qor::platform::PayModeCode(qor::platform::PayChannel::WeChat));
    return channel == qor::platform::PayChannel::WeChat ? 0 : 1;
}
