// SPDX-License-Identifier: GPL-3.0-or-later
// The window's shortcut to the conflicts of a long list gives exactly what the
// core's rule gives on the whole list, whatever the list holds.
#include <QTest>

#include <random>
#include <string>
#include <vector>

#include "discovery/discovery_codec.h"
#include "gui/app/listed_conflicts.h"

namespace {

// count cameras drawn from macs MACs and addresses addresses, so collisions
// of every kind come up; an address 0 is left empty.
std::vector<DeviceRecord> Cameras(unsigned seed, int count, int macs, int addresses)
{
    std::mt19937 random(seed);
    std::vector<DeviceRecord> cameras;
    for (int i = 0; i < count; ++i) {
        DeviceRecord camera = ClearedRecord();
        camera.byMac[0] = 0x02;
        camera.byMac[5] = static_cast<uint8_t>(random() % static_cast<unsigned>(macs));
        const unsigned address = random() % static_cast<unsigned>(addresses);
        if (address != 0)
            PutFieldText(camera.szIP, "10.0.0." + std::to_string(address));
        cameras.push_back(camera);
    }
    return cameras;
}

}  // namespace

class ListedConflictsTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheRuleOnTheWholeList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("macs");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<QStringList>("computer");
        QTest::newRow("empty list") << 0 << 1 << 1 << QStringList{};
        QTest::newRow("every camera apart") << 50 << 250 << 250 << QStringList{};
        QTest::newRow("a few shared MACs") << 60 << 50 << 250 << QStringList{};
        QTest::newRow("a few shared addresses") << 60 << 250 << 50 << QStringList{};
        QTest::newRow("crowded, computer among them") << 80 << 8 << 8 << QStringList{"10.0.0.3", "10.0.0.200"};
        QTest::newRow("only the computer's address") << 40 << 250 << 250 << QStringList{"10.0.0.7"};
        QTest::newRow("empty addresses shared") << 30 << 250 << 2 << QStringList{};
    }

    void sameAsTheRuleOnTheWholeList()
    {
        QFETCH(int, count);
        QFETCH(int, macs);
        QFETCH(int, addresses);
        QFETCH(QStringList, computer);
        std::vector<std::string> computerAddresses;
        for (const QString& address : computer)
            computerAddresses.push_back(address.toStdString());
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::vector<DeviceRecord> cameras = Cameras(seed, count, macs, addresses);
            // The table never holds one MAC twice at one address.
            std::vector<DeviceRecord> listed;
            for (const DeviceRecord& camera : cameras) {
                bool twice = false;
                for (const DeviceRecord& other : listed)
                    twice = twice || (other.byMac[5] == camera.byMac[5] &&
                                      FieldText(other.szIP) == FieldText(camera.szIP));
                if (!twice)
                    listed.push_back(camera);
            }
            QCOMPARE(FindListedConflicts(listed, computerAddresses), FindCameraConflicts(listed, computerAddresses));
        }
    }
};

QTEST_GUILESS_MAIN(ListedConflictsTest)
#include "listed_conflicts_test.moc"
