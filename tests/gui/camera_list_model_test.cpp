// SPDX-License-Identifier: GPL-3.0-or-later
// The camera table driving the list's Qt model: what the view is told must
// always agree with the rows, whether rows arrive in a burst, leave, change or
// vanish before the view has heard of them.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

#include "app/camera_table.h"
#include "gui/app/camera_list_model.h"

namespace {

class Owner final : public ICameraTableOwner {
public:
    void ShowDevice(const DeviceRecord* record) override { shown = record != nullptr; }
    void UpdateCountLabel(int n) override { count = n; }
    bool shown = false;
    int count = 0;
};

DeviceRecord Camera(int k, const char* name = nullptr)
{
    DeviceRecord record = ClearedRecord();
    record.byMac[5] = static_cast<uint8_t>(k);
    const std::string ip = "127.0.1." + std::to_string(k);
    PutFieldText(record.szIP, ip);
    PutFieldText(record.szName, name ? std::string(name) : "Camera " + std::to_string(k));
    record.nHttpPort = 80;
    record.bSeen = 1;
    return record;
}

}  // namespace

class CameraListModelTest : public QObject {
    Q_OBJECT

private slots:
    void viewLearnsOfEveryRowOperationConsistently()
    {
        CameraListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Owner owner;
        CCameraTable table(model, owner);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        for (int k = 1; k <= 6; ++k)
            table.AddOrUpdateDevice(Camera(k));
        QCOMPARE(owner.count, 6);
        QCOMPARE(model.RowCount(), 6);
        QCOMPARE(model.rowCount(), 0);  // not announced yet
        QTRY_COMPARE(model.rowCount(), 6);
        QCOMPARE(inserted.count(), 1);  // the burst in one insertion
        table.RefreshTable();  // everyone answered
        QCOMPARE(model.rowCount(), 6);

        // Two more arrive; before they are announced, a refresh removes an
        // announced camera that did not answer, rewrites a renamed one, and one
        // unannounced camera leaves too.
        for (int k : {1, 3, 4, 5, 6})
            table.AddOrUpdateDevice(Camera(k, k == 4 ? "Renamed" : nullptr));
        table.AddOrUpdateDevice(Camera(7));
        table.AddOrUpdateDevice(Camera(8));
        table.RefreshTable();  // camera 2 leaves; 7 and 8 were seen
        QCOMPARE(model.RowCount(), 7);
        table.AddOrUpdateDevice(Camera(1));
        for (int k : {3, 4, 5, 6, 8})
            table.AddOrUpdateDevice(Camera(k, k == 4 ? "Renamed" : nullptr));
        table.RefreshTable();  // camera 7 leaves, perhaps before the view heard of it
        QTRY_COMPARE(model.rowCount(), model.RowCount());
        QCOMPARE(model.RowCount(), 6);
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.data(model.index(row, 1), Qt::DisplayRole).toString();
        QCOMPARE(names, QStringList({"Camera 1", "Camera 3", "Renamed", "Camera 5", "Camera 6", "Camera 8"}));

        table.ResetTable();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.RowCount(), 0);
    }

    void firstSelectedRowFollowsTheView()
    {
        CameraListModel model;
        QItemSelectionModel selection(&model);
        model.SetSelectionModel(&selection);
        for (int row = 0; row < 4; ++row)
            model.InsertRow(row, "C", row);
        model.AnnounceAppendedRows();
        QCOMPARE(model.FirstSelectedRow(), -1);
        selection.select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(model.FirstSelectedRow(), 1);
        model.DeleteRow(1);
        QCOMPARE(model.FirstSelectedRow(), 1);  // the row that was 2
    }

    // Setting the marks tells the view of the rows whose marks changed and
    // of no other, so a list of thousands does not repaint at each check;
    // rows the view has not heard of yet keep theirs for when it does.
    void conflictMarksAnnounceOnlyChangedRows()
    {
        CameraListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int row = 0; row < 4; ++row)
            model.InsertRow(row, "C", row);
        model.AnnounceAppendedRows();
        model.InsertRow(4, "C", 4);  // not announced yet
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const CameraConflict shared{ConflictKind::Mac, "02:56:53:00:00:01", "127.0.1.9"};
        std::vector<std::vector<CameraConflict>> marks(5);
        marks[1] = {shared};
        marks[4] = {shared};
        model.SetConflicts(marks);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), model.index(1, 3));
        QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(model.index(1, 1).data(Qt::DecorationRole).isNull());
        QVERIFY(model.index(0, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(model.index(1, 2).data(Qt::ToolTipRole).toString().contains("127.0.1.9"));

        model.SetConflicts(marks);  // nothing changed
        QCOMPARE(changed.count(), 1);
        model.SetConflicts({});     // every mark gone
        QCOMPARE(changed.count(), 2);
        QVERIFY(model.index(1, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(model.Conflicts(4).empty());

        model.SetConflicts(marks);
        QCOMPARE(changed.count(), 3);
        model.AnnounceAppendedRows();
        QVERIFY(!model.index(4, 0).data(Qt::DecorationRole).isNull());
        model.DeleteRow(0);  // marks travel with their rows
        QCOMPARE(model.Conflicts(0), marks[1]);
        QVERIFY(model.Conflicts(1).empty());
        QCOMPARE(model.Conflicts(-1).size(), size_t{0});
    }
};

QTEST_MAIN(CameraListModelTest)
#include "camera_list_model_test.moc"
