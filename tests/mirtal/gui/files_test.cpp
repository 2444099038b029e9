// "Сохранить" and "Открыть" of the main dialog, driven offscreen with the
// file dialogs answered by the test: files of every kind of device opened
// and saved again, what an opened file shows in the controls, the files
// that are refused, and saves that fail without harming the previous file.
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "mirtal/core/register_ops.h"
#include "tests/mirtal/gui/file_dialog_fixture.h"
#include "tests/support/device_node.h"
#include "tests/support/fifo.h"

namespace {

using namespace vqd::gui;
using Bytes = std::vector<uint8_t>;
using mirtal::test::DeviceKind;
namespace fs = std::filesystem;

using vqd::test::FileBytes;
using vqd::test::PutFileBytes;
using mirtal::test::FileOf;

class FilesTest : public mirtal::test::FileDialogFixture {
 protected:
  std::string Text(int id) const { return dlg_->GetDlgItemText(id).toStdString(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const mirtal::ListRow& r : dlg_->Registers.list) names.push_back(r.name());
    return names;
  }
};

TEST_F(FilesTest, TheFileDialogs) {
  PutFileBytes(Path("a.dat"), FileOf(DeviceKind::kIec));
  Open(Path("a.dat"));
  Save(Path("a.dat"));
  ui.fileAnswers.push_back(std::nullopt);
  dlg_->SendCommand(IDC_SAVE, BN_CLICKED);  // cancelled
  ASSERT_EQ(ui.fileDialogs.size(), 3u);
  for (const FileDialogRequest& r : ui.fileDialogs) {
    EXPECT_EQ(r.filter, "*.dat|*.dat|");
    EXPECT_EQ(r.defaultExt, "dat");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_TRUE(r.fileName.isEmpty());
  }
  EXPECT_TRUE(ui.fileDialogs[0].open);
  EXPECT_FALSE(ui.fileDialogs[1].open);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "a.dat");
  EXPECT_EQ(dlg_->m_strConfigFilePath, Path("a.dat"));
}

TEST_F(FilesTest, EveryKindOfFileOpensAndSavesAgain) {
  for (DeviceKind kind : mirtal::test::AllDeviceKinds()) {
    SCOPED_TRACE(mirtal::test::KindName(kind));
    NewDialog();
    const Bytes original = FileOf(kind);
    OpenBytes(original);
    const mirtal::Configuration expected = mirtal::test::MakeConfiguration(kind);
    EXPECT_EQ(dlg_->m_nModel, expected.model);
    EXPECT_EQ(dlg_->m_bLegacyDevice, expected.legacyDevice);
    EXPECT_EQ(dlg_->m_bExtendedProtocol, expected.extendedProtocol);
    EXPECT_EQ(dlg_->m_bEthernet, expected.ethernet);
    EXPECT_EQ(dlg_->List(IDC_REGISTER_LIST)->GetItemCount(), static_cast<int>(expected.registers.list.size()));

    Save(Path("saved.dat"));
    const Bytes saved = FileBytes(Path("saved.dat"));
    // The extended protocol derives the scale records again from the preset
    // and the ratios; every other field comes back as it was.
    if (!expected.extendedProtocol) EXPECT_EQ(saved, original);
    else EXPECT_EQ(saved.size(), original.size());

    NewDialog();
    Open(Path("saved.dat"));
    Save(Path("again.dat"));
    EXPECT_EQ(FileBytes(Path("again.dat")), saved);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
  }
}

TEST_F(FilesTest, AnOpenedFileShowsInTheControls) {
  OpenBytes(FileOf(DeviceKind::kEthernet), "VQD_4XX.dat");
  EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "VQD_4XX.dat");
  EXPECT_EQ(Text(IDC_ADDRESS1), "291");  // 0x0123
  EXPECT_EQ(Text(IDC_ADDRESS2), "258");
  EXPECT_EQ(Text(IDC_TCP_PORT), "2404");
  EXPECT_EQ(Text(IDC_CYCLIC_PERIOD), "1000");
  EXPECT_EQ(Text(IDC_IP_ADDRESS), "192.168.0.1");
  EXPECT_EQ(Text(IDC_IP_GATEWAY), "192.168.0.254");
  EXPECT_TRUE(dlg_->IsWindowEnabled(IDC_IP_ADDRESS));
  EXPECT_EQ(dlg_->Combo(IDC_PROTOCOL1)->GetLBText(0), "ExtDev");
  EXPECT_EQ(dlg_->Combo(IDC_PROTOCOL1)->GetSelText(), "MODBUS RTU");
  EXPECT_EQ(dlg_->Combo(IDC_PROTOCOL2)->GetSelText(), "МЭК-104");
  EXPECT_EQ(dlg_->Combo(IDC_ASDU_TYPE)->GetSelText(), "34");
  EXPECT_EQ(dlg_->Combo(IDC_ASDU_ADDRESS_SIZE)->GetSelText(), "2");
  EXPECT_EQ(dlg_->Combo(IDC_IOA_SIZE)->GetSelText(), "3");
  EXPECT_EQ(dlg_->Combo(IDC_COT_SIZE)->GetSelText(), "2");
  EXPECT_EQ(dlg_->IsDlgButtonChecked(IDC_E5_FC0), 1);
  EXPECT_EQ(dlg_->IsDlgButtonChecked(IDC_E5_FC9), 1);
  EXPECT_EQ(dlg_->IsDlgButtonChecked(IDC_FOUR_WIRE), 1);
  EXPECT_EQ(Text(IDC_VOLTAGE_RATIO_A), "100");
  EXPECT_EQ(Text(IDC_CURRENT_RATIO_A), "200");
  EXPECT_EQ(dlg_->List(IDC_REGISTER_LIST)->GetItemText(0, mirtal::kColGroup), "1");

  // The same device's file without its Ethernet block, then one that ends
  // right before the TCP port.
  mirtal::ConfigFileFields f = mirtal::StoreConfiguration(mirtal::test::MakeConfiguration(DeviceKind::kEthernet));
  std::vector<size_t> ends;
  const Bytes full = mirtal::EncodeConfigFile(f, &ends);
  OpenBytes(Bytes(full.begin(), full.begin() + static_cast<long>(ends[22])));
  EXPECT_FALSE(dlg_->m_bEthernet);
  EXPECT_TRUE(dlg_->m_bExtendedProtocol);
  EXPECT_FALSE(dlg_->IsWindowEnabled(IDC_IP_ADDRESS));
  OpenBytes(Bytes(full.begin(), full.begin() + static_cast<long>(ends[28])));
  EXPECT_TRUE(dlg_->m_bEthernet);
  EXPECT_TRUE(dlg_->IsWindowEnabled(IDC_IP_ADDRESS));
  EXPECT_EQ(Text(IDC_TCP_PORT), "80");
}

TEST_F(FilesTest, ALegacyFileGetsTheDefaultsOfAnOlderDevice) {
  OpenBytes(FileOf(DeviceKind::kLegacy));
  EXPECT_TRUE(dlg_->m_bLegacyDevice);
  EXPECT_FALSE(dlg_->m_bExtendedProtocol);
  // Seven data bits: MODBUS ASCII on port 1.
  EXPECT_EQ(dlg_->Combo(IDC_PROTOCOL1)->GetSelText(), "MODBUS ASCII");
  EXPECT_EQ(dlg_->m_nProtocol1, 255);
  EXPECT_EQ(Text(IDC_ADDRESS1), "17");
  EXPECT_EQ(dlg_->Spin(IDC_ADDRESS1_SPIN)->Upper(), 247);
  EXPECT_EQ(dlg_->RatioBlock, vqd::DefaultRatioBlock());
  for (int id = IDC_VOLTAGE_RATIO_A; id <= IDC_CURRENT_RATIO_C; ++id) EXPECT_EQ(Text(id), "1") << id;
  EXPECT_EQ(dlg_->m_nAddress2, 2u);
  EXPECT_EQ(dlg_->m_nProtocol2, 4);
  EXPECT_EQ(dlg_->SetpointWords.size(), 2 * dlg_->Registers.list.size());
}

TEST_F(FilesTest, ARefusedFileLeavesTheConfigurationAsItWas) {
  OpenBytes(FileOf(DeviceKind::kIec), "good.dat");
  const std::vector<std::string> names = Names();
  const Bytes broken = FileOf(DeviceKind::kExtended);
  struct Case {
    Bytes bytes;
    const char* reason;
  };
  Bytes tooMany = broken;
  tooMany[4] = 51;
  // A whole file followed by junk up to one byte past the 1 MiB that is read.
  Bytes tooLong = broken;
  tooLong.resize(mirtal::kMaxConfigFileBytes + 1, 0x5A);
  const Case cases[] = {
      {Bytes(broken.begin(), broken.begin() + 40), "Файл обрывается в описании регистров или настроек порта."},
      {Bytes(broken.begin(), broken.begin() + 6), "Длина текста в файле больше самого файла."},
      {tooMany, "В файле больше 50 регистров."},
      {Bytes(4096, 0), "В файле нет ни одного видимого регистра."},
      {tooLong, "Файл длиннее 1 МБ: это не файл конфигурации."},
  };
  for (const Case& c : cases) {
    ui.Clear();
    OpenBytes(c.bytes, "broken.dat");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу прочитать файл  " + Path("broken.dat") + "\n" + c.reason);
    EXPECT_EQ(ui.messages[0].caption, "Ошибка");
    EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(dlg_->m_nModel, 3001);
    EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "good.dat");
  }

  // Files that cannot be opened at all: one that is not there, a FIFO
  // (which must not wait for a writer), a device and a folder.
  const vqd::test::Fifo fifo(Path("pipe.dat"));
  ASSERT_TRUE(fifo.Made());
  const vqd::test::DeviceNode node(Path("zero.dat"));
  std::vector<std::string> paths = {Path("missing.dat"), fifo.Path(), Path("")};
  if (node.Made()) paths.push_back(node.Path());
  for (const std::string& path : paths) {
    ui.Clear();
    Open(path);
    ASSERT_EQ(ui.messages.size(), 1u) << path;
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл  " + path);
    EXPECT_EQ(Names(), names) << path;
    EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "good.dat");
  }
  EXPECT_FALSE(fifo.Unblocked());
  if (!node.Made()) GTEST_SKIP() << "the device node's case: " << node.WhyNot();
}

// A name of up to 255 bytes, the longest a file may have, saves and opens
// again; one byte more cannot be created.
TEST_F(FilesTest, SavesUnderTheLongestName) {
  OpenBytes(FileOf(DeviceKind::kEthernet), "device.dat");
  Save(Path("short.dat"));
  const Bytes saved = FileBytes(Path("short.dat"));
  for (size_t length : {245, 250, 255}) {
    const std::string name = std::string(length - 4, 'n') + ".dat";
    ui.Clear();
    Save(Path(name));
    EXPECT_TRUE(ui.messages.empty()) << length;
    EXPECT_EQ(FileBytes(Path(name)), saved) << length;
    EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), name);
  }
  ui.Clear();
  Save(Path(std::string(252, 'n') + ".dat"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл  " + Path(std::string(252, 'n') + ".dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(files_.Path()), {}), 5);
}

TEST_F(FilesTest, AFailedSaveSaysSoAndKeepsThePreviousFile) {
  OpenBytes(FileOf(DeviceKind::kEthernet), "device.dat");
  const Bytes previous = FileOf(DeviceKind::kLegacy);
  PutFileBytes(Path("keep.dat"), previous);

  // A full disk: files may not grow past 100 bytes while the save runs.
  {
    const vqd::test::FullDisk full(100);
    ASSERT_TRUE(full.ok());
    Save(Path("keep.dat"));
  }

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу записать файл  " + Path("keep.dat"));
  EXPECT_EQ(ui.messages[0].caption, "Ошибка");
  EXPECT_EQ(FileBytes(Path("keep.dat")), previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(files_.Path()), {}), 2);  // device.dat and keep.dat
  EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "device.dat");

  // A folder that is not there.
  ui.Clear();
  Save(Path("no/such.dat"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл  " + Path("no/such.dat"));

  // A FIFO or a device where the file should go stays as it is.
  const vqd::test::Fifo fifo(Path("pipe.dat"));
  ASSERT_TRUE(fifo.Made());
  const vqd::test::DeviceNode node(Path("zero.dat"));
  std::vector<std::string> others = {fifo.Path()};
  if (node.Made()) others.push_back(node.Path());
  for (const std::string& path : others) {
    ui.Clear();
    Save(path);
    ASSERT_EQ(ui.messages.size(), 1u) << path;
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл  " + path);
    EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "device.dat");
  }
  EXPECT_TRUE(fs::is_fifo(fifo.Path()));
  EXPECT_FALSE(fifo.Unblocked());
  if (node.Made()) {
    EXPECT_TRUE(node.StillADevice());
  }

  // Then the save goes through and replaces the file.
  ui.Clear();
  Save(Path("keep.dat"));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_NE(FileBytes(Path("keep.dat")), previous);
  EXPECT_EQ(Text(IDC_CONFIG_FILE_NAME), "keep.dat");
}

// A field that fails its check stops the save as it stops "Запись": the
// framework's prompt, the field focused, no file dialog and no file. The
// TCP port is stored in two bytes: above 65535 it would not be what is
// shown.
TEST_F(FilesTest, AFieldThatFailsItsCheckSavesNothing) {
  OpenBytes(FileOf(DeviceKind::kEthernet), "device.dat");
  const Bytes before = FileBytes(Path("device.dat"));
  struct Case {
    int field;
    const char* typed;
    const char* prompt;
  };
  const Case cases[] = {
      {IDC_TCP_PORT, "70000", "Введите целое число от 0 до 65535."},
      {IDC_TCP_PORT, "99999", "Введите целое число от 0 до 65535."},
      {IDC_ADDRESS1, "3x", "Введите положительное целое число."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.Clear();
    dlg_->SetDlgItemText(c.field, QString::fromUtf8(c.typed));
    for (const std::string& name : {std::string("device.dat"), std::string("new.dat")}) {
      ui.Clear();
      Save(Path(name));
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text.toStdString(), c.prompt);
      EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
      EXPECT_TRUE(ui.fileDialogs.empty());
      ui.fileAnswers.clear();
      EXPECT_EQ(dlg_->GetFocusId(), c.field);
    }
    EXPECT_EQ(FileBytes(Path("device.dat")), before);
    EXPECT_FALSE(fs::exists(Path("new.dat")));
    OpenBytes(before, "device.dat");
  }
  // The largest port is saved as shown.
  dlg_->SetDlgItemText(IDC_TCP_PORT, "65535");
  ui.Clear();
  Save(Path("new.dat"));
  EXPECT_TRUE(ui.messages.empty());
  const mirtal::ConfigFileDecoding saved = mirtal::DecodeConfigFile(FileBytes(Path("new.dat")));
  ASSERT_EQ(saved.error, mirtal::ConfigFileError::kNone);
  EXPECT_EQ(saved.fields.tcpPort, 65535);
}

TEST_F(FilesTest, TheTmdRowIsLeftOutOfTheFileAndStaysInTheList) {
  OpenBytes(FileOf(DeviceKind::kExtended));
  // The year register with two bytes: the extra row comes with the refresh.
  const int ty = mirtal::FindListRow(dlg_->Registers, "Время (ty)");
  dlg_->Registers.list[static_cast<size_t>(ty)].columns[mirtal::kColSize] = "2";
  dlg_->Registers.templates[static_cast<size_t>(ty)].size = "2";
  dlg_->RefreshSetpointColumns();
  ASSERT_EQ(Names()[static_cast<size_t>(ty)], "Время (tmd)");
  const std::vector<std::string> shown = Names();

  Save(Path("tmd.dat"));
  EXPECT_EQ(Names(), shown);
  const mirtal::ConfigFileDecoding d = mirtal::DecodeConfigFile(FileBytes(Path("tmd.dat")));
  ASSERT_EQ(d.error, mirtal::ConfigFileError::kNone);
  for (const mirtal::ConfigFileRow& r : d.fields.rows) EXPECT_NE(r.name, "Время (tmd)");
  EXPECT_EQ(d.fields.rows[static_cast<size_t>(ty)].name, "Время (ty)");
  EXPECT_EQ(d.fields.rows[static_cast<size_t>(ty)].address, "0x000027");
}

}  // namespace
