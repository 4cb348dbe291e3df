// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter the window starts on, from the adapters, the remembered choice
// and the cameras the short search heard.
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "gui/app/adapter_choice.h"

namespace {

// Builds four adapters in a fixed order, so the expected indices read as docker0 = 0, enp0s31f6 =
// 1, enx001122 = 2 and wlp2s0 = 3; each description is the name plus " (driver)".
std::vector<AdapterInfo> Adapters()
{
    std::vector<AdapterInfo> adapters;
    for (const char* name : {"docker0", "enp0s31f6", "enx001122", "wlp2s0"}) {
        AdapterInfo a;
        a.strName = name;
        a.strDesc = std::string(name) + " (driver)";
        adapters.push_back(a);
    }
    return adapters;
}

using Heard = std::map<std::string, int>;

}  // namespace

// Lets the QTest data table hold a Heard map in a column, which QTest::addColumn<Heard> needs.
Q_DECLARE_METATYPE(Heard)

class AdapterChoiceTest : public QObject {
    Q_OBJECT

private slots:
    // Worked rows: with no remembered choice the most cameras win, and a 2–2 tie gives index 1
    // because enp0s31f6 precedes wlp2s0; a remembered name not in the list ("enx99") falls back to
    // counts (wlp2s0, 3); a heard name not in the list ("tun0") gives the first adapter.
    void choosesTheStartAdapter_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<Heard>("heard");
        QTest::addColumn<int>("chosen");
        QTest::newRow("nothing heard: the first") << QString() << Heard{} << 0;
        QTest::newRow("only zero counts: the first") << QString() << Heard{{"wlp2s0", 0}} << 0;
        QTest::newRow("the one with cameras") << QString() << Heard{{"enx001122", 3}} << 2;
        QTest::newRow("the one with most") << QString() << Heard{{"enp0s31f6", 2}, {"wlp2s0", 5}} << 3;
        QTest::newRow("a tie: the earlier") << QString() << Heard{{"wlp2s0", 2}, {"enp0s31f6", 2}} << 1;
        QTest::newRow("remembered wins over cameras") << "docker0" << Heard{{"wlp2s0", 4}} << 0;
        QTest::newRow("remembered but absent") << "enx99" << Heard{{"wlp2s0", 4}} << 3;
        QTest::newRow("unknown adapter heard") << QString() << Heard{{"tun0", 9}} << 0;
    }

    void choosesTheStartAdapter()
    {
        QFETCH(QString, remembered);
        QFETCH(Heard, heard);
        QFETCH(int, chosen);
        QCOMPARE(ChooseStartAdapter(Adapters(), remembered.toStdString(), heard), chosen);
    }

    // With no adapters there is nothing to choose: -1, whatever is remembered or heard.
    void noAdapterNoChoice() { QCOMPARE(ChooseStartAdapter({}, "docker0", Heard{{"docker0", 1}}), -1); }

    // An adapter without a name is keyed by its description; once it has a name, the name is the
    // key.
    void keyIsTheNameElseTheDescription()
    {
        AdapterInfo a;
        a.strDesc = "listed adapter";
        QCOMPARE(AdapterKey(a), std::string("listed adapter"));
        a.strName = "eth0";
        QCOMPARE(AdapterKey(a), std::string("eth0"));
    }
};

QTEST_GUILESS_MAIN(AdapterChoiceTest)
#include "adapter_choice_test.moc"
