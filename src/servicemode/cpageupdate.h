#pragma once

#include "servicemode/cstandardpage.h"

#include <QString>
#include <QTimer>

class KaviProcess;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTextEdit;

// "Software Update": lists the update files of the USB stick, refuses an older revision and an
// update on a nearly empty battery, and hands the chosen file to the platform: either the
// program ends (exit code 99) with the file's name in the data directory's "updatename", and
// the platform starts it again with --update, or the platform's update program runs as a child
// process while its output and a progress bar are shown. A successful update is reported in
// "update-<serial number>.txt" on the stick.
class CPageUpdate : public CStandardPage
{
    Q_OBJECT

public:
    static constexpr int MIN_BATTERY_PERCENT = 50;
    static constexpr int PROGRESS_MAXIMUM = 1000;
    // The bar is full after this long.
    static constexpr int PROGRESS_DURATION_MS = 120000;
    static constexpr int EXIT_CODE_FOR_UPDATE = 99;
    static constexpr int EXIT_CODE_SUCCESS = 0;
    static constexpr int EXIT_CODE_WRONG_CHECKSUM = 22;
    // Exit status as the process reports it.
    static constexpr int EXIT_STATUS_NORMAL = 0;
    static constexpr int EXIT_STATUS_CRASHED = 1;

    // A page made at a start with --update resumes an update that a restart left pending.
    CPageUpdate(QWidget *parent, unsigned int id, CStandardView *view, bool startedForUpdate);
    ~CPageUpdate() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void enterAction() override;
    void leaveEditMode() override;
    // The Enter that opens edit mode also opens the file list.
    bool consumeFirstEnter() override;

    // Checks and starts the update of one file of the stick; always false.
    bool doUpdate(const QString &file);
    // False only on a present battery below 50 % that is discharging.
    bool batteryOk();
    bool listUpdateFiles();
    // Appends output to the details; a piece of text ending in a CR replaces the last line, so
    // progress lines ending in CR overwrite each other.
    void appendOutput(const QString &text);
    void finishUpdate(int exitCode, int exitStatus);

    // The revision a name carries ("-<digits>.hex", case ignored); -1 when it carries none.
    static int revisionOf(const QString &name);
    // An update file's name: "ZQ53917*.hex*" with case ignored, holding no "/" and no "..".
    static bool isUpdateFileName(const QString &name);
    // Where the name of the file to install stands (UTF-8) while the program restarts for it.
    static QString updateNamePath();
    // Whether the name survives the name file and still names the same file afterwards.
    static bool isStorableName(const QString &name);

    QListWidget *fileList() const { return lBox; }
    QTextEdit *detailsView() const { return details; }
    QProgressBar *progress() const { return progressBar; }
    QTimer *progressTimer() { return &pgTimer; }
    bool isListShown() const { return listShown; }

public slots:
    // False when the BACK row was chosen.
    bool fileSelected(QListWidgetItem *item);
    void readUpdateOutput();
    void pgTimeout();

private:
    // Enter on the list: BACK returns to the page's start text and leaves edit mode (-1).
    int chooseFromList(QListWidgetItem *item);
    // The name written by a restart for an update, taken (and deleted) at a start with
    // --update; empty when there is none or it is not an update file's name.
    QString takeUpdateName();
    bool writeUpdateName(const QString &file);
    void appendReport();
    void showDetails(bool show);

    QString updateFileName;
    QListWidget *lBox;
    bool listShown = false;
    QTextEdit *details;
    KaviProcess *updateProcess = nullptr;
    QProgressBar *progressBar;
    bool detailsShown = false;
    QTimer pgTimer;
    // The update picked up after a restart runs as a child process: ending the program for
    // it again would restart for ever.
    bool resumed = false;
    const bool startedForUpdate;
};
