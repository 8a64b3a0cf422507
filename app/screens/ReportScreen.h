#pragma once

#include "report/ReportScreenState.h"
#include "reader/BackupReader.h"
#include "screens/DayPicker.h"
#include "screens/capture/CaptureSource.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace tw {

class EmptyState;
class ThreadCapture;
class ThreadCaptureSave;

namespace report {
class ConvoListView;
class ItemListView;
class KindBar;
class ReportHeader;
class ReportRail;
class ReportToolbar;
class ThreadMedia;
class ThreadPane;
}

// How the explorer reads a backup; the standard one uses the backup library and reader.
struct ReportLoader {
    // The backup's own folder: the path itself or a folder below it.
    std::function<std::optional<QString>(const QString& path)> findDir;
    // The content access of an unlocked encrypted backup folder; empty when it is not unlocked.
    std::function<EncryptedContentOpener(const QString& folder)> keysFor;
    // Reads the folder that findDir found.
    std::function<BackupResult(const QString& folder, const EncryptedContentOpener& opener)> read;

    static ReportLoader standard();
};

// The explorer of one opened backup. It reads the backup once on a background worker, keeps the
// result and shows it by category, conversation and thread, with filters and search. The actions
// other features provide (assistant, evidence, exports, captures) are signals its owner connects.
class ReportScreen : public QWidget, public CaptureSource {
    Q_OBJECT
public:
    // Builds the photo library page for the rows shown (null: the page stays empty).
    using PhotoLibrary = std::function<QWidget*(ReportScreen& screen, const std::vector<const report::ItemRow*>& rows)>;

    ReportScreen(QString backupPath, QString deviceName, std::function<void()> onBack,
                 ReportLoader loader = ReportLoader::standard(), QWidget* parent = nullptr);
    ~ReportScreen() override;

    const QString& backupPath() const { return _backupPath; }
    const QString& deviceName() const { return _deviceName; }
    ReportScreenState& state() override { return _state; }

    // Brings the widgets in line with the state; every transition ends with it.
    void refresh();
    // Runs a transition and refreshes.
    void update(const std::function<void(ReportScreenState&)>& change) override;

    void setDayPicker(DayPicker picker) { _pickDay = std::move(picker); }
    // Replaces the thread's media services (thumbnails, opening, playing, saving).
    void setThreadMedia(report::ThreadMedia* media);
    report::ThreadMedia* threadMedia() const { return _media; }
    void setPhotoLibrary(PhotoLibrary library);
    // The page of the photos category (a blank one until the library builds it).
    QWidget* photosPage() const { return _photosPage; }

    report::ReportHeader* header() const { return _header; }
    report::ReportRail* rail() const { return _rail; }
    report::ReportToolbar* toolbar() const { return _toolbar; }
    report::KindBar* kindBar() const { return _kindBar; }
    report::ConvoListView* convoList() const { return _convoList; }
    report::ItemListView* itemList() const { return _itemList; }
    report::ThreadPane* threadPane() const override { return _thread; }
    // Renders the thread pane and single messages to PNG.
    ThreadCapture* capture() const { return _capture; }
    // The camera button's save of the visible thread.
    ThreadCaptureSave* captureSave() const { return _captureSave; }
    // What the body shows.
    enum class Body { Loading, Error, Messages, Items, Photos, Empty };
    Body body() const;
    bool messagesShown() const override { return body() == Body::Messages; }
    QWidget* sourceWidget() override { return this; }
    // Its name: "loading", "error", "messages", "items", "photos" or "empty".
    QString bodyName() const;
    EmptyState* statusView() const { return _status; }

    // The error text as shown: at most 300 characters, then "…".
    static QString shownError(const QString& text);

signals:
    void loaded();
    void failed();

    // The header's and the thread's actions. `autoAsk` is a question to ask at once (empty: none).
    void assistantRequested(const QString& autoAsk);
    void evidenceRequested();
    void aiHistoryRequested();
    void csvExportRequested();
    void pdfExportRequested();
    void mediaExportRequested(bool all);
    void threadCaptureRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void buildLoadedPage();
    void buildMessagesPage();
    void connectControls();
    void connectThread();
    void onLoaded();
    void applyStart();
    void focusLoaded();
    void sendLoadEvent();
    void fail(std::exception_ptr error);
    // `typeName` names the failure in the usage event, "chiffree" when the backup is encrypted.
    void fail(const QString& text, const QString& typeName, bool encrypted);
    void showStatus(EmptyState* view);
    void refreshHeader(const report::Convo* open, const std::vector<qint32>* threadRows);
    void refreshControls();
    void dropPhotosPage();
    void refreshMessages(const report::Convo* open, std::shared_ptr<const std::vector<qint32>> threadRows);
    void refreshPhotos();
    void refreshItems();
    void refreshThread(const report::Convo* open, std::shared_ptr<const std::vector<qint32>> rows);
    void pickDate(bool from);
    QWidget* noResultView();

    QString _backupPath;
    QString _deviceName;
    std::function<void()> _onBack;
    ReportLoader _loader;
    ReportScreenState _state;
    DayPicker _pickDay;
    report::ThreadMedia* _media;
    ThreadCapture* _capture;
    ThreadCaptureSave* _captureSave;
    PhotoLibrary _photoLibrary;

    report::ReportHeader* _header;
    QStackedWidget* _body;
    EmptyState* _status = nullptr;
    QWidget* _loadedPage;
    report::ReportRail* _rail;
    report::ReportToolbar* _toolbar;
    report::KindBar* _kindBar;
    QWidget* _kindDivider;
    QStackedWidget* _content;
    QWidget* _messagesPage;
    report::ConvoListView* _convoList;
    report::ThreadPane* _thread;
    report::ItemListView* _itemList;
    QWidget* _photosPage;
    QWidget* _emptyPage = nullptr;
    QString _emptyKey;
    QString _itemsKey;
    QString _photosKey;
    const report::Convo* _shownConvo = nullptr;
    std::shared_ptr<const std::vector<qint32>> _shownRows;
    QString _shownQuery;
    bool _railCompact = false;
    QFutureWatcher<std::shared_ptr<report::PreparedBackup>>* _watcher = nullptr;
};

}
