// The check the tests of the item list and the folder tree put on their models: a model whose
// answers disagree with the change it announced fails the test that checks it.
#include "common/ModelCheck.h"

#include <QAbstractListModel>

#include <functional>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

// Announces a new row but goes on counting the old ones when `lying` is set.
class CountingModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole && index.isValid() ? QVariant(index.row()) : QVariant();
    }
    void AddRow(bool lying)
    {
        beginInsertRows({}, m_rows, m_rows);
        if (!lying)
            ++m_rows;
        endInsertRows();
    }

private:
    int m_rows = 1;
};

// The failures the check reports while `work` runs on a checked model.
int FailuresWhile(const std::function<void(CountingModel&)>& work)
{
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        CountingModel model;
        const testing_support::ModelCheck check(&model);
        work(model);
    }
    return failures.size();
}

}  // namespace

TEST(ModelCheck, AModelThatBreaksItsWordFailsTheTest)
{
    EXPECT_EQ(FailuresWhile([](CountingModel& model) { model.AddRow(false); }), 0);
    EXPECT_GT(FailuresWhile([](CountingModel& model) { model.AddRow(true); }), 0);
}
