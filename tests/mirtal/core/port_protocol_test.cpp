/*
 * Checks which protocol a port ends up with when the user picks a text, and which items and texts
 * the protocol combos offer. The last decimal digit of the model number selects one of three
 * rules: keep the choice, refuse IEC, or swap MODBUS and IEC. ChooseProtocol applies the rule and
 * returns the code, the item to select and the effects on transfer mode and cyclic controls. The
 * remaining tests cover the way back, from a code to an item text, which differs between filling a
 * combo and loading stored settings.
 */
#include "mirtal/core/port_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mirtal/core/line_combos.h"

namespace mirtal {
namespace {

struct ChoiceCase {
  unsigned digit;
  DevicePort port;
  bool ethernet;
  const char* text;
  vqd::ProtocolCode code;
  // The item to select afterwards. It is empty in the first row, where port 1 keeps IEC, while
  // port 2 names its item for the same choice.
  const char* select;
  // Set just where port 1 ends up with MODBUS; the port 2 rows leave it empty.
  std::optional<int> transferMode;
  // Empty for port 1. For port 2 it is true only when Ethernet ends up with IEC, including when
  // MODBUS was swapped to it.
  std::optional<bool> cyclic;
};

constexpr auto P1 = DevicePort::kPort1;
constexpr auto P2 = DevicePort::kPort2;
// A default-constructed optional is empty, so these two expect that no value is returned at all.
constexpr std::optional<int> kNoMode;
constexpr std::optional<bool> kNoCyclic;

// A refused IEC gives code 255, a picked "MODBUS TCP/IP" gives 0, yet on Ethernet both select the
// same item. With digit 9, "МЭК-104" therefore becomes 255 and turns the cyclic controls off.
TEST(ProtocolChoiceTest, RulesPerVariantDigit) {
  const ChoiceCase cases[] = {
      // Digits 1, 2, 5, 6: every choice stands.
      {1, P1, false, "МЭК-101", 1, "", kNoMode, kNoCyclic},
      {2, P1, false, "MODBUS ASCII", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {5, P1, false, "MODBUS RTU", 0, "MODBUS RTU", kTransferRtu, kNoCyclic},
      {6, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {1, P2, false, "МЭК-101", 1, "МЭК-101", kNoMode, false},
      {6, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {2, P2, true, "МЭК-104", 1, "МЭК-104", kNoMode, true},
      {2, P2, true, "MODBUS TCP/IP", 0, "MODBUS TCP/IP", kNoMode, false},
      // Digits 0, 3, 4, 7: IEC refused.
      {3, P1, false, "МЭК-101", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {0, P1, false, "MODBUS RTU", 0, "MODBUS RTU", kTransferRtu, kNoCyclic},
      {4, P1, false, "MODBUS ASCII", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {7, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {7, P2, false, "МЭК-101", 255, "MODBUS ASCII", kNoMode, false},
      {0, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {3, P2, true, "МЭК-104", 255, "MODBUS TCP/IP", kNoMode, false},
      {4, P2, true, "MODBUS TCP/IP", 0, "MODBUS TCP/IP", kNoMode, false},
      // Digits 8, 9: IEC refused, MODBUS gives IEC, ExtDev stands.
      {8, P1, false, "MODBUS RTU", 1, "МЭК-101", kNoMode, kNoCyclic},
      {9, P1, false, "MODBUS ASCII", 1, "МЭК-101", kNoMode, kNoCyclic},
      {8, P1, false, "МЭК-101", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {9, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {8, P2, false, "MODBUS RTU", 1, "МЭК-101", kNoMode, false},
      {9, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {8, P2, true, "MODBUS TCP/IP", 1, "МЭК-104", kNoMode, true},
      {9, P2, true, "МЭК-104", 255, "MODBUS TCP/IP", kNoMode, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "digit " << c.digit << " port "
                                    << (c.port == P1 ? 1 : 2) << (c.ethernet ? " eth " : " ")
                                    << c.text);
    const ProtocolChoice choice = ChooseProtocol(c.port, c.text, c.digit, c.ethernet);
    EXPECT_EQ(choice.code, c.code);
    EXPECT_EQ(choice.select, c.select);
    EXPECT_EQ(choice.transferMode, c.transferMode);
    EXPECT_EQ(choice.cyclicControlsEnabled, c.cyclic);
  }
}

TEST(ProtocolChoiceTest, DigitIsTheModelsLastDigitAsUnsigned) {
  EXPECT_EQ(VariantDigit(0), 0u);
  EXPECT_EQ(VariantDigit(1231), 1u);
  EXPECT_EQ(VariantDigit(5109), 9u);
  // A signed remainder would be -1, which belongs to no rule; the unsigned one stays in 0..9.
  EXPECT_EQ(VariantDigit(-1), 5u);  // 4294967295
  // The whole model number goes in: 18 counts by its last digit, 8.
  EXPECT_EQ(VariantRuleFor(18), VariantRule::kSwapped);
}

TEST(ProtocolChoiceTest, NoSelectionIsAnEmptyTextNotAnError) {
  EXPECT_EQ(ChooseProtocol(P1, "", 1, false).code, vqd::kProtocolModbusRtu);
  // The empty text is treated like MODBUS, so a digit that swaps turns it into IEC.
  EXPECT_EQ(ChooseProtocol(P1, "", 8, false).code, vqd::kProtocolIec);
  const ProtocolChoice p2 = ChooseProtocol(P2, "", 2, true);
  EXPECT_EQ(p2.code, vqd::kProtocolModbusRtu);
  EXPECT_EQ(p2.select, "MODBUS TCP/IP");
}

// The order is part of the check, because a selection is an index into these lists.
TEST(ProtocolItemsTest, ListsPerVariant) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ProtocolItems(P1, false), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
  EXPECT_EQ(ProtocolItems(P2, false), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(ProtocolItems(P1, true), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(ProtocolItems(P2, true), (V{"МЭК-104", "MODBUS TCP/IP"}));
  EXPECT_EQ(TemplateProtocolItems(P1), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
  EXPECT_EQ(TemplateProtocolItems(P2), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  // The loaded lists hold the same items as the filled ones, in reverse order.
  EXPECT_EQ(LoadedProtocol1Items(false), (V{"MODBUS RTU", "MODBUS ASCII", "МЭК-101"}));
  EXPECT_EQ(LoadedProtocol1Items(true), (V{"ExtDev", "MODBUS RTU", "MODBUS ASCII", "МЭК-101"}));
}

// The two lookups part in two rows: an unknown code 7 gives no text when filling but "MODBUS RTU"
// when loading, and code 4 on an Ethernet port 2 gives "MODBUS TCP/IP" against "МЭК-104".
TEST(ProtocolItemsTest, TextsForCodes) {
  struct Case {
    DevicePort port;
    bool ethernet;
    vqd::ProtocolCode code;
    const char* filled;  // FillProtocolCombos
    const char* loaded;  // image parser, file reader
  };
  const Case cases[] = {
      {P1, false, 0, "MODBUS RTU", "MODBUS RTU"},
      {P1, false, 1, "МЭК-101", "МЭК-101"},
      {P1, false, 4, "ExtDev", "ExtDev"},
      {P1, false, 255, "MODBUS ASCII", "MODBUS ASCII"},
      {P1, false, 7, "", "MODBUS RTU"},
      {P2, false, 4, "ExtDev", "ExtDev"},
      {P2, true, 0, "MODBUS TCP/IP", "MODBUS TCP/IP"},
      {P2, true, 255, "MODBUS TCP/IP", "MODBUS TCP/IP"},
      {P2, true, 1, "МЭК-104", "МЭК-104"},
      {P2, true, 4, "MODBUS TCP/IP", "МЭК-104"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    // Port 1 gets "ExtDev" for code 4 even without Ethernet, where its list has no such item. The
    // lookup does not consult the list, so selecting that text can still fail.
    EXPECT_EQ(ProtocolItemForCode(c.port, c.code, c.ethernet), c.filled);
    EXPECT_EQ(LoadedProtocolText(c.port, c.code, c.ethernet), c.loaded);
  }
}

}  // namespace
}  // namespace mirtal
