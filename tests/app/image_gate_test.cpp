// Start looks the image over before anything is opened or sent: faults are
// refused, oddities asked about with No as the answer that sends nothing.

#include <QComboBox>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "app/qt/kvuploader_dlg.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"

using kvtest::controlById;

namespace {

// One S-record of `type` over the address and data bytes, with its count and
// checksum.
QByteArray record(int type, const QByteArray& addressAndData) {
  // The count covers the address, the data and the checksum byte itself, hence the 1. For the end
  // record with address 0000 the count is 3, the sum stays 3, the checksum is ~3 & 0xFF = FC, and
  // the line reads S9030000FC. The count is a single byte, so addressAndData may hold at most 254
  // bytes.
  const int count = static_cast<int>(addressAndData.size()) + 1;
  int sum = count;
  for (char byte : addressAndData) {
    sum += static_cast<unsigned char>(byte);
  }
  QByteArray body;
  body.append(static_cast<char>(count));
  body.append(addressAndData);
  body.append(static_cast<char>(~sum & 0xFF));
  return "S" + QByteArray::number(type) + body.toHex().toUpper() + "\r\n";
}

// The address goes in high byte first and must fit 16 bits. With the 16 data bytes the count is
// 0x13, and the line is 44 characters long including CR LF.
QByteArray s1(int address) {
  QByteArray bytes;
  bytes.append(static_cast<char>(address >> 8));
  bytes.append(static_cast<char>(address));
  bytes.append("0123456789ABCDEF");
  return record(1, bytes);
}

QByteArray goodImage() {
  return s1(0x0000) + s1(0x0010) + s1(0x0020) + record(9, QByteArray(2, '\0'));
}

QByteArray withBadChecksumAtLine3() {
  QByteArray line3 = s1(0x0020);
  // Index size - 3 is the last checksum digit, just before CR LF. This line's checksum is 2A and
  // becomes 20; a digit that is already 0 would become 1, so the line changes in either case.
  line3[line3.size() - 3] = line3[line3.size() - 3] == '0' ? '1' : '0';
  return s1(0x0000) + s1(0x0010) + line3 + record(9, QByteArray(2, '\0'));
}

// An S2 record among S1 records: sendable, but seldom meant.
QByteArray withMixedTypes() {
  // S2 carries a three-byte address; 000010 continues where the first record's 16 bytes end, so
  // the addresses leave no gap.
  return s1(0x0000) + record(2, QByteArray::fromHex("000010") + "0123456789ABCDEF") +
         record(9, QByteArray(2, '\0'));
}

struct StartResult {
  std::vector<kvui::MessageBoxCall> boxes;
  std::vector<std::string> opened;
  std::string written;  // what the device got
};

// Runs one whole session: chooses the image, picks the first port and presses Start. The caller
// sets m_questionAnswer beforehand. In the tests that send, lines equals the image's record count:
// 4 for goodImage, 3 for withMixedTypes.
StartResult startWith(kvtest::GuiSandbox& sandbox, const QByteArray& image, int lines) {
  kvtest::ScopedVirtualClock clock;
  kvtest::DeviceScript script;
  script.imageLines = lines;
  kvtest::ScriptedDevice device(*clock, script);
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  // The file dialog's hook returns this path, so it has to be set before the click on Open.
  sandbox.m_openAnswer = sandbox.writeFile(QStringLiteral("fw.mot"), image);
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
  dlg.m_comboComPort->setCurrentIndex(0);
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
  // The results are copied out while the device still lives; a null port() leaves the written text
  // empty.
  return {sandbox.m_messages, device.openedNames(),
          device.port() ? device.port()->allWritten() : std::string()};
}

}  // namespace

class ImageGateTest : public QObject {
  Q_OBJECT

 private slots:
  void faultsAreRefusedBeforeAnythingIsOpened_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detailStart");  // after the file's path
    QTest::addColumn<int>("failingLine");      // in the record; 0: none

    QTest::newRow("bad checksum at line 3")
        << withBadChecksumAtLine3()
        << QStringLiteral("MOTファイルの3行目: チェックサムが合いません。何も送信していません")
        << QStringLiteral(":3: fault: checksum") << 3;
    QTest::newRow("a text file named .mot")
        << QByteArray("Release notes\nversion 1.1\n")
        << QStringLiteral("MOTファイルの1行目: Sレコードではありません。何も送信していません")
        << QStringLiteral(":1: fault: bad start") << 1;
    QTest::newRow("no records") << QByteArray()
                                << QStringLiteral(
                                       "MOTファイルにレコードがありません。何も送信していません")
                                << QStringLiteral(":0: fault: the image is empty") << 0;
  }

  void faultsAreRefusedBeforeAnythingIsOpened() {
    QFETCH(QByteArray, image);
    QFETCH(QString, message);
    QFETCH(QString, detailStart);
    QFETCH(int, failingLine);
    kvtest::GuiSandbox sandbox;
    const StartResult result = startWith(sandbox, image, 4);

    QCOMPARE(result.boxes.size(), size_t(1));
    const kvui::MessageBoxCall& box = result.boxes[0];
    QCOMPARE(box.text, message);
    QVERIFY2(box.detail.startsWith(sandbox.m_openAnswer.value() + detailStart),
             qPrintable(box.detail));
    QCOMPARE(box.caption, QStringLiteral(KV_TEST_PROGRAM_NAME));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(!box.question);
    QVERIFY(result.opened.empty());
    QVERIFY(!sandbox.logExists());
    // Recorded as the command line records its refusals, with the fault.
    const std::vector<QJsonObject> lines = sandbox.recordLines();
    QCOMPARE(lines.size(), size_t(1));
    const QJsonObject& line = lines[0];
    QCOMPARE(line[QStringLiteral("resultName")].toString(), QStringLiteral("image-refused"));
    QCOMPARE(line[QStringLiteral("program")].toString(), QStringLiteral("kvuploader"));
    QCOMPARE(line[QStringLiteral("port")].toString(), QStringLiteral("COM1"));
    QCOMPARE(line[QStringLiteral("image")].toString(), sandbox.m_openAnswer.value());
    // isNull() is false for an absent key, so the record must hold the key with a null value. In
    // the same way toInt(-1) below keeps an absent linesSent from passing as 0.
    QVERIFY(line[QStringLiteral("result")].isNull());
    QCOMPARE(line[QStringLiteral("linesSent")].toInt(-1), 0);
    // An image without records has no line to name: the field must then be null, which toInt(0)
    // below turns into the row's 0.
    QCOMPARE(line[QStringLiteral("failingLine")].isNull(), failingLine == 0);
    QCOMPARE(line[QStringLiteral("failingLine")].toInt(0), failingLine);
    QVERIFY(line[QStringLiteral("log")].isNull());
    QVERIFY2(line[QStringLiteral("error")].toString().startsWith(sandbox.m_openAnswer.value() +
                                                                 detailStart),
             qPrintable(line[QStringLiteral("error")].toString()));
  }

  void oddImagesAskAndNoSendsNothing() {
    // m_questionAnswer starts as false, so the question is answered No without further setup.
    kvtest::GuiSandbox sandbox;
    const StartResult result = startWith(sandbox, withMixedTypes(), 3);

    QCOMPARE(result.boxes.size(), size_t(1));
    QVERIFY(result.boxes[0].question);
    QCOMPARE(result.boxes[0].text,
             QStringLiteral("MOTファイルの2行目: "
                            "種類の違うデータレコードが混じっています。このまま送信しますか?"));
    QVERIFY(result.opened.empty());
    QVERIFY(!sandbox.logExists());
  }

  void oddImagesAskAndYesSendsThem() {
    kvtest::GuiSandbox sandbox;
    sandbox.m_questionAnswer = true;
    const StartResult result = startWith(sandbox, withMixedTypes(), 3);

    QCOMPARE(result.boxes.size(), size_t(2));
    QVERIFY(result.boxes[0].question);
    QCOMPARE(result.boxes[1].text, QStringLiteral("更新が完了しました。再起動します。"));
    // The first 10 characters are S113000030: type, count, address and first data byte of the
    // first record.
    QVERIFY(QByteArray::fromStdString(result.written).contains(withMixedTypes().mid(0, 10)));
  }

  void aSoundImageGoesWithoutQuestion() {
    kvtest::GuiSandbox sandbox;
    const StartResult result = startWith(sandbox, goodImage(), 4);

    QCOMPARE(result.boxes.size(), size_t(1));
    QVERIFY(!result.boxes[0].question);
    QCOMPARE(result.boxes[0].text, QStringLiteral("更新が完了しました。再起動します。"));
  }
};

// Registers the class during static initialization, before main runs; main creates the object
// later through the factory. The class name doubles as the program argument that selects this
// class alone.
KV_GUI_TEST(ImageGateTest);

#include "image_gate_test.moc"
