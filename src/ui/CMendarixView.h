#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <functional>
#include <QWidget>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/JobFolders.h"
#include "jobs/Outcome.h"
#include "ui/PaceEstimate.h"

class Prompts;
class ProgressGrid;
class QThread;
class QPushButton;
class QTimer;
class QTextEdit;
class QTreeWidget;
namespace mendarix {
class RepairJob;
}

// The wizard-like view: the file page (the list of PDFs to repair) and the
// progress page (one grid row per file while the batch runs).
// The paths with every folder among them replaced by the PDF files under it,
// in name order, as the command line's -r takes a folder.
QStringList PdfPathsIn(const QStringList& paths);

class CMendarixView : public QWidget {
    Q_OBJECT
public:
    CMendarixView(Prompts& prompts, mendarix::JobFolders folders, QWidget* parent = nullptr);
    ~CMendarixView() override;

    // The button row and the hint's bold ranges follow the language stored in
    // the settings, read again each time.

    // Adds listable paths after the listed ones, in the order given. True when
    // one of them is a network path.
    bool AppendToFileList(const QStringList& paths);
    QStringList ListedPaths() const;   // top to bottom
    // Adds paths as the Add command does with what the file dialog returns.
    void AddFiles(const QStringList& paths);

    void ShowPage();
    void SetHintText(int step);
    QString ChooseDestination();
    bool IsBusy() const;   // a run is going on: the frame asks before it closes
    // The file list is shown: the list's commands (add, remove, repair) work there only.
    bool ShowsFileList() const { return m_nPage == 0; }
    // Ends the run at once, its tools too, and waits for it: the window closes.
    void AbortRun();

    // Files handed over during a run, listed for the next one: the status line says so.
    void NoteHandedOver(int files);
    // A finished run longer than this that ends while the window is not the
    // active one is told by a desktop notification (through m_notify).
    int m_notifyAfterSeconds = 60;
    std::function<void(const QString& summary)> m_notify;

    int m_nPage = 0;
    bool m_quitting = false;   // the run was ended for the window to close
    bool m_bStarted = false;
    QString m_destination;

signals:
    // The status line for the whole batch ("3 of 10 files done, 0:42 elapsed,
    // about 1:38 left"); empty when idle.
    void batchStatus(const QString& text);

public slots:
    void OnAdd();
    void OnAddFolder();   // the PDF files under a folder, at any depth
    void OnRemove();
    void OnRemoveAll();
    void OnRepair();
    void OnBack();
    void OnStop();
    void OnFinish();

private slots:
    void PrepareProgressPage();
    void RunRepairJob();
    void FinishRun();
    // A finished row's candidates side by side.
    void ShowCandidates(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* MakeButton(const char* name, const char* text, bool blue, const QPixmap& icon = QPixmap());
    void LayOut();
    void WaitForRunThread();
    void UpdateBatchStatus();
    // How much of the run's work is done, 0 to 1: each file weighs its size;
    // finished ones count whole, the others as far as their bars are.
    double BatchFraction() const;

    Prompts& m_prompts;
    mendarix::JobFolders m_folders;
    std::unique_ptr<mendarix::RepairJob> m_job;
    std::mutex m_passwordQuestion;   // the workers' password questions, one at a time
    // The passwords given in this run, in memory only: the last one typed for
    // each row, and the one given "for the rest of the batch"; the candidates
    // view draws a locked file's pictures with them.
    std::mutex m_passwordsHeld;
    std::map<int, std::string> m_rowPasswords;
    std::optional<std::string> m_restPassword;
    std::optional<std::string> RestPassword();
    std::string PasswordGivenFor(int row);
    std::vector<std::string> m_runFiles;          // the files of the run, in the order listed
    std::unique_ptr<QThread> m_runThread;
    bool m_running = false;                     // from the start of a run to its end
    bool m_stopping = false;                    // Stop was answered Yes; the run is ending
    PaceEstimate m_pace;                         // the batch's time left
    std::vector<double> m_weights;                // of the run's files
    QElapsedTimer m_runClock;
    QTimer* m_batchTicker;                        // the status line's clock during a run
    int m_handedOver = 0;

    QTextEdit* m_richHint;
    QTreeWidget* m_listFiles;
    ProgressGrid* m_gridProgress;
    QPushButton* m_btnRepair;
    QPushButton* m_btnBack;
    QPushButton* m_btnStop;
    QPushButton* m_btnFinish;
    QPushButton* m_btnAdd;
    QPushButton* m_btnRemove;
    QPushButton* m_btnRemoveAll;
    QPixmap m_headerBand, m_headerTitle, m_footerBand, m_footerBadge;
};
