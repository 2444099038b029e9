// A stand-in for the main dialog during the wake-up: records what the
// wake-up asks of it.
#pragma once

#include <string>
#include <vector>

#include "mirtal/core/service_protocol.h"

namespace vqd::test {

struct RecordingServiceHost : mirtal::ServiceModeHost {
  std::vector<std::string> calls;
  bool ethernet = true;  // the wake-up must clear it first
  void SetEthernet(bool e) override {
    ethernet = e;
    calls.push_back(e ? "SetEthernet(1)" : "SetEthernet(0)");
  }
  void EnableIpControls(bool e) override { calls.push_back(e ? "EnableIp(1)" : "EnableIp(0)"); }
  void ResetPortControls() override { calls.push_back("ResetPorts"); }
  void FillProtocolCombos() override { calls.push_back("FillProtocols"); }
};

}  // namespace vqd::test
