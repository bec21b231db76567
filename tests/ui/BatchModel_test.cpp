#include <gtest/gtest.h>

#include <QColor>

#include "localization/StringCatalog.h"
#include "ui/BatchModel.h"

namespace {

using mendarix::RowState;

// A row as the job says it stands becomes what the grid shows: the status in
// the window's language, the state's colours on all four columns (a repaired
// row's link blue), the bar's end once the file is finished, and the notes
// after the path in the source's tooltip. Nothing of it is stored as shown.
TEST(BatchModel, EachStateShowsItsColoursItsEndAndTheStatusInTheWindowsLanguage)
{
    const QColor waiting(147, 147, 255), working(0, 0, 255), repaired(0, 255, 0), failed(255, 0, 0);
    const struct {
        RowState state;
        const char* status;
        QColor text, link;
        const char* end;
        const char* french;
    } cases[] = {
        {RowState::Waiting, "Pending..", waiting, waiting, "", "En attente.."},
        {RowState::Working, "Step 2 of 5 ", working, working, "", "Étape 2 de 5 "},
        {RowState::Repaired, "Done", repaired, working, "Done", "Fait"},
        {RowState::Failed, "No data found", failed, failed, "Fail", "Aucune donnée trouvée"},
        {RowState::Stopped, "Stopped", waiting, waiting, "Stopped", "Arrêté"},
    };
    BatchModel model;
    model.SetFiles({"/in/a.pdf"});
    ASSERT_EQ(model.rowCount(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        mendarix::FileRow row;
        row.source = "/in/a.pdf";
        row.state = c.state;
        row.status = mendarix::Message(c.status);
        row.percent = 37;
        row.notes = {mendarix::Message("Some candidates could not be made")};
        mendarix::BuildCatalog("English");
        model.SetRow(0, row);
        for (int column : {BatchModel::SourceColumn, BatchModel::StatusColumn, BatchModel::ProgressColumn})
            EXPECT_EQ(model.index(0, column).data(Qt::ForegroundRole).value<QColor>(), c.text) << column;
        EXPECT_EQ(model.index(0, BatchModel::LinkColumn).data(Qt::ForegroundRole).value<QColor>(), c.link);
        EXPECT_EQ(model.index(0, BatchModel::ProgressColumn).data(BatchModel::kEndRole).toString(),
                  QString::fromLatin1(c.end));
        EXPECT_EQ(model.index(0, BatchModel::ProgressColumn).data(BatchModel::kPercentRole).toInt(), 37);
        EXPECT_EQ(model.index(0, BatchModel::StatusColumn).data().toString(), QString::fromUtf8(c.status));
        EXPECT_EQ(model.index(0, BatchModel::SourceColumn).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("/in/a.pdf\nSome candidates could not be made"));
        mendarix::BuildCatalog("French");
        EXPECT_EQ(model.index(0, BatchModel::StatusColumn).data().toString(), QString::fromUtf8(c.french));
    }
    mendarix::BuildCatalog("English");
}

// Rows are told by their index; one the run does not have is left alone, and
// a row has no outcome before its report.
TEST(BatchModel, ARowOutsideTheRunIsIgnoredAndOutcomesComeFromReports)
{
    BatchModel model;
    model.SetFiles({"/in/a.pdf", "/in/b.pdf"});
    mendarix::FileRow row;
    row.state = RowState::Failed;
    model.SetRow(5, row);
    model.SetRow(-1, row);
    EXPECT_EQ(model.Row(1).state, RowState::Waiting);
    EXPECT_EQ(model.OutcomeOf(0), mendarix::Outcome::Pending);
    mendarix::FileReport report;
    report.outcome = mendarix::Outcome::NoData;
    model.SetReport(1, report);
    EXPECT_EQ(model.OutcomeOf(1), mendarix::Outcome::NoData);
    EXPECT_EQ(model.ReportOf(0), nullptr);
}

}  // namespace
