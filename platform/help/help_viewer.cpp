/*
 * Reads a plain-text help file into topics and shows them in one window shared by the whole
 * process, with a contents page, a keyword search and topic pages. HelpViewer::show finds the
 * file, loads it, builds the widgets once and then goes to the page asked for. Movement to a new
 * page runs through go, which records the place left, while back takes places off that history;
 * both end in ViewerImpl::show, which fills the widgets. The widget pointers stay null until build
 * has run, so the query methods test them or rely on a loaded topic.
 */
#include "platform/help/help_viewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QListWidget>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_notifier.h"

namespace vantrel::help {

namespace {
// Help sources are wrapped at a fixed width; the pane wraps to its own, so
// the lines of one paragraph are joined. A blank line ends a paragraph and a
// list item ("1. ", "- ", "* ") starts a line of its own; an indented line
// under an item continues it.
QString reflowed(const QString& text) {
    // Matched against the untrimmed line, because white space must follow the marker: "1. Open"
    // and "  - Open" are items, "3.5 mm" is not.
    static const QRegularExpression item(R"(^\s*(\d+\.|[-*])\s)");
    // Traced: "Open the", "file.", "", "1. Pick", "   it.", "2. Save" become "Open the file.", a
    // blank line, "1. Pick it." and "2. Save".
    QString out;
    bool inParagraph = false;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            // Added just on leaving a paragraph, so a run of blank lines leaves a single gap and
            // leading ones leave none.
            if (inParagraph) out += "\n\n";
            inParagraph = false;
            continue;
        }
        const bool isItem = item.match(raw).hasMatch();
        if (inParagraph) out += isItem ? '\n' : ' ';
        // Items keep their indent, so nested lists stay readable.
        out += isItem ? raw.left(raw.indexOf(line)) + line : line;
        inParagraph = true;
    }
    while (out.endsWith('\n')) out.chop(1);
    return out;
}
}  // namespace

// The title is also the first keyword, which lets a lookup by keyword find a topic by its title.
// The text keeps the file's line breaks and is reflowed when shown.
struct Topic {
    QString title;
    QStringList keywords;
    QString text;
};

// Where the reader was: a page, with its topic or its search text.
struct Place {
    HelpViewer::Page page = HelpViewer::contentsPage;
    // An index into ViewerImpl::topics, or -1 on the pages that show no topic; it has a meaning
    // just for the file now loaded.
    int topic = -1;
    QString filter;
};

// The window owns the widgets below through Qt's parent links, so these plain pointers must not be
// deleted and are valid as long as the window is.
struct ViewerImpl {
    std::unique_ptr<QWidget> window;
    QPushButton* contentsButton = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* closeButton = nullptr;
    QWidget* searchRow = nullptr;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    QTextBrowser* text = nullptr;
    QLabel* heading = nullptr;
    std::string path;
    // The bytes the topics were read from: a file changed on disk since is
    // read again, one that is the same keeps the reader's place and history.
    QByteArray contents;
    // The text before the first topic line, shown on the contents page.
    QString preface;
    std::vector<Topic> topics;
    // Keywords besides the titles: the file's index.
    bool hasIndex = false;
    Place here;
    // The places left, oldest first; Back takes from the end.
    std::vector<Place> history;

    bool load(const std::string& p);
    void build();
    // Going to a page remembers the page left, for Back.
    void go(const Place& to);
    void back();
    void show(const Place& at);
    void showContents();
    void showSearch(const QString& filter);
    void showTopic(int index);
    int findTopic(const QString& keyword) const;
    QStringList matches(const QString& filter) const;
    void placeBeside(VWindow* owner);
};

// A file without a single topic is not a help file (a wrong file named by
// the settings, say): it is refused as unreadable, and the file shown
// before stays.
bool ViewerImpl::load(const std::string& p) {
    QFile f(QString::fromStdString(p));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    if (p == path && bytes == contents) return true;
    QString all = QString::fromUtf8(bytes);
    // Parsed into locals and moved into the members after the last check, so a refused file
    // changes nothing.
    std::vector<Topic> read;
    QString readPreface;
    bool readIndex = false;
    // Points into read, which may move its elements when it grows; it is therefore set again after
    // each push_back.
    Topic* cur = nullptr;
    for (const QString& rawLine : all.split('\n')) {
        QString line = rawLine;
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith("== ")) {
            Topic t;
            QString head = line.mid(3);
            // "== Saving | store; write" gives the title "Saving" and the keywords Saving, store
            // and write. Without a bar the title is the one keyword.
            qsizetype bar = head.indexOf('|');
            t.title = (bar < 0 ? head : head.left(bar)).trimmed();
            t.keywords << t.title;
            if (bar >= 0)
                for (const QString& k : head.mid(bar + 1).split(';'))
                    if (!k.trimmed().isEmpty()) t.keywords << k.trimmed();
            // More than one keyword means that something besides the title was named; a single
            // such topic is enough for the file to count as having an index.
            readIndex = readIndex || t.keywords.size() > 1;
            read.push_back(t);
            cur = &read.back();
        } else if (cur) {
            cur->text += line + "\n";
        } else {
            readPreface += line + "\n";
        }
    }
    if (read.empty()) return false;
    topics = std::move(read);
    preface = readPreface;
    hasIndex = readIndex;
    // Places in the file read before mean nothing in this one.
    history.clear();
    // Also keeps here.topic from pointing past the end of the new topics, which topicTitle reads
    // without a check of the upper bound.
    here = Place{};
    path = p;
    contents = std::move(bytes);
    return true;
}

void ViewerImpl::build() {
    // The window is kept between files and after hiding, so the connections below are made once.
    if (window) return;
    window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->resize(640, 420);
    auto* outer = new QVBoxLayout(window.get());

    // The buttons of a help window, for readers who do not know its keys.
    auto* buttons = new QHBoxLayout();
    contentsButton = new QPushButton("&Contents", window.get());
    searchButton = new QPushButton("&Search", window.get());
    backButton = new QPushButton("&Back", window.get());
    closeButton = new QPushButton("Close", window.get());
    for (QPushButton* b : {contentsButton, searchButton, backButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);

    heading = new QLabel(window.get());
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    outer->addWidget(heading);

    searchRow = new QWidget(window.get());
    auto* sl = new QHBoxLayout(searchRow);
    sl->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel("&Keyword:", searchRow);
    search = new QLineEdit(searchRow);
    search->setPlaceholderText("Type the first letters of a keyword");
    // Lets the letter marked in the label, Alt+K, put the focus in the search field.
    prompt->setBuddy(search);
    sl->addWidget(prompt);
    sl->addWidget(search, 1);
    outer->addWidget(searchRow);

    auto* split = new QSplitter(window.get());
    list = new QListWidget(split);
    text = new QTextBrowser(split);
    split->setStretchFactor(1, 3);
    // 200 + 440 fills the 640 of the window's first width; the stretch factor above then gives the
    // text pane the space gained by widening.
    split->setSizes({200, 440});
    outer->addWidget(split, 1);

    QObject::connect(contentsButton, &QPushButton::clicked, window.get(), [this] {
        go({HelpViewer::contentsPage, -1, {}});
    });
    QObject::connect(searchButton, &QPushButton::clicked, window.get(), [this] {
        // Takes up the text left in the field, so coming back to the search finds the earlier
        // keyword still there.
        go({HelpViewer::searchPage, -1, search->text()});
        search->setFocus();
    });
    QObject::connect(backButton, &QPushButton::clicked, window.get(), [this] { back(); });
    // Hidden, not destroyed: the topics, the page and the history are there when help is asked for
    // again.
    QObject::connect(closeButton, &QPushButton::clicked, window.get(), [this] { window->hide(); });
    // textEdited reports the reader's edits but not setText, so showSearch can fill the field
    // without calling itself through this handler.
    QObject::connect(search, &QLineEdit::textEdited, window.get(), [this](const QString& s) {
        // Typing refines the search in place: one Back leaves it.
        here.filter = s;
        showSearch(s);
    });
    QObject::connect(search, &QLineEdit::returnPressed, window.get(), [this] {
        // With nothing highlighted the first match is taken; an empty list gives a null item, and
        // Enter then does nothing.
        QListWidgetItem* it = list->currentItem() ? list->currentItem() : list->item(0);
        int i = it ? findTopic(it->text()) : -1;
        if (i >= 0) go({HelpViewer::topicPage, i, {}});
    });
    // One gesture can raise both signals connected below, and the test of here ignores the second.
    // The index is worked out before go, because showTopic clears the list and deletes the item.
    auto open = [this](QListWidgetItem* it) {
        int i = findTopic(it->text());
        if (i >= 0 && !(here.page == HelpViewer::topicPage && here.topic == i))
            go({HelpViewer::topicPage, i, {}});
    };
    QObject::connect(list, &QListWidget::itemActivated, window.get(), open);
    QObject::connect(list, &QListWidget::itemClicked, window.get(), open);
}

void ViewerImpl::go(const Place& to) {
    // A hidden window has no reader to bring back, and going to the place already shown would make
    // a Back that seems to do nothing; neither is recorded.
    if (window && window->isVisible() &&
        (to.page != here.page || to.topic != here.topic || to.filter != here.filter))
        history.push_back(here);
    show(to);
}

void ViewerImpl::back() {
    if (history.empty()) return;
    // Copied before pop_back destroys the entry. It goes to show and not to go, which would record
    // the page being left and make Back swing between two pages.
    Place to = history.back();
    history.pop_back();
    show(to);
}

void ViewerImpl::show(const Place& at) {
    // Set before the page is filled; showContents sets it again when a topic index out of range
    // ends up there.
    here = at;
    if (at.page == HelpViewer::topicPage && at.topic >= 0 && at.topic < int(topics.size()))
        showTopic(at.topic);
    else if (at.page == HelpViewer::searchPage)
        showSearch(at.filter);
    else
        showContents();
    // go and back change the history before they call this, so the button matches what is left.
    backButton->setEnabled(!history.empty());
    searchButton->setVisible(hasIndex);
    // Reads here and not at, since the page shown can differ from the one asked for.
    searchRow->setVisible(here.page == HelpViewer::searchPage);
}

// Compares whole keywords without regard to case and returns the first topic in file order, or -1.
// The title counts as a keyword, so the entries of the contents list are looked up here too.
int ViewerImpl::findTopic(const QString& keyword) const {
    for (size_t i = 0; i < topics.size(); ++i)
        for (const QString& k : topics[i].keywords)
            if (k.compare(keyword.trimmed(), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Filter "sa" keeps "Save" and "saving" but not "Unsaved", as just the beginning counts; a blank
// filter keeps them all.
QStringList ViewerImpl::matches(const QString& filter) const {
    QStringList all;
    for (const Topic& t : topics)
        for (const QString& k : t.keywords)
            if (filter.trimmed().isEmpty() || k.startsWith(filter.trimmed(), Qt::CaseInsensitive))
                all << k;
    // Topics may share a keyword. Exact repeats go, while spellings that differ in case both stay.
    all.removeDuplicates();
    all.sort(Qt::CaseInsensitive);
    return all;
}

void ViewerImpl::showContents() {
    // Needed when show falls back to this page: here would otherwise still name the topic that
    // does not exist.
    here = {HelpViewer::contentsPage, -1, {}};
    list->clear();
    for (const Topic& t : topics) list->addItem(t.title);
    heading->setText("Contents");
    QString intro = preface.trimmed();
    text->setPlainText(intro.isEmpty() ? QString("Pick a topic in the list to read it.")
                                       : reflowed(intro));
}

void ViewerImpl::showSearch(const QString& filter) {
    QStringList found = matches(filter);
    list->clear();
    list->addItems(found);
    // Highlights the first match, which is the one Enter opens.
    if (!found.isEmpty()) list->setCurrentRow(0);
    // Left alone when equal, as it is while the reader types, because setText would move the
    // cursor to the end.
    if (search->text() != filter) search->setText(filter);
    heading->setText("Search");
    QString f = filter.trimmed();
    // One match reads "1 of the keywords begins with", three read "3 of the keywords begin with".
    // The reader's text is put in last, so a "%1" typed there is not taken for a placeholder.
    QString result = f.isEmpty()       ? QString("%1 keywords in this help file.").arg(found.size())
                     : found.isEmpty() ? QString("No keyword begins with \"%1\".").arg(f)
                                       : QString("%1 of the keywords begin%2 with \"%3\".")
                                             .arg(found.size())
                                             .arg(found.size() == 1 ? "s" : "")
                                             .arg(f);
    text->setPlainText(result +
                       "\n\nType the first letters of a keyword in the Keyword field; the list "
                       "shows the keywords that begin with them. Pick one, or press Enter for "
                       "the one highlighted, to read its topic.");
}

// The index must be valid; show checks it before calling.
void ViewerImpl::showTopic(int index) {
    // The list shows the contents, with the topic chosen.
    list->clear();
    for (const Topic& t : topics) list->addItem(t.title);
    // Selecting a row raises neither of the connected list signals, so this does not open the
    // topic a second time.
    list->setCurrentRow(index);
    heading->setText(topics[index].title);
    text->setPlainText(reflowed(topics[index].text.trimmed()));
}

void ViewerImpl::placeBeside(VWindow* owner) {
    QWidget* o = vantrel::gui::widgetOf(owner);
    QWidget* top = o ? o->window() : nullptr;
    QScreen* screen = top && top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A window not yet shown may have no frame measured, so the larger of the two sizes is used.
    QSize size = window->frameGeometry().size().expandedTo(window->size());
    QPoint at;
    if (top && top->isVisible()) {
        // Beside the owner when the screen has room there, else over it.
        QRect of = top->frameGeometry();
        // An owner spanning 100 to 699 on a screen ending at 1919 leaves room for a width of 640:
        // 699 + 8 + 640 = 1347, so x is 707. One spanning 900 to 1499 does not, and the left side
        // gives 900 - 8 - 640 = 252.
        if (of.right() + 8 + size.width() <= room.right())
            at = QPoint(of.right() + 8, of.top());
        else if (of.left() - 8 - size.width() >= room.left())
            at = QPoint(of.left() - 8 - size.width(), of.top());
        else
            at = of.center() - QPoint(size.width() / 2, size.height() / 2);
    } else {
        at = room.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // std::clamp needs its lower bound not above its upper one. The inner max ensures this for a
    // window larger than the screen, which is then set against the left and top edges.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    window->move(at);
}

}  // namespace vantrel::help

using vantrel::help::ViewerImpl;

namespace {
// The one viewer of the process, made by the first show that finds its file and null again after
// closeViewer.
std::unique_ptr<HelpViewer>& viewer() {
    static std::unique_ptr<HelpViewer> v;
    return v;
}
}  // namespace

HelpViewer::HelpViewer() : d_(std::make_unique<ViewerImpl>()) {}
HelpViewer::~HelpViewer() = default;

// Returns the path of an existing file or an empty string. The directories are tried in the order
// they are added: the environment's, the program's own, the shared data directories, then the
// current one.
std::string HelpViewer::resolve(const std::string& file) {
    if (file.empty()) return {};
    QString name = QString::fromStdString(file);
    // A name with a slash is taken as a path: it is not looked for elsewhere and comes back
    // unchanged.
    if (name.contains('/')) return QFileInfo(name).isFile() ? file : std::string();
    QStringList dirs;
    if (const char* p = std::getenv("VANTREL_HELP_PATH"))
        for (const QString& d : QString::fromLocal8Bit(p).split(':', Qt::SkipEmptyParts)) dirs << d;
    // Qt knows the program's directory just when an application object exists.
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath();
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << d + "/vantrel";
    dirs << ".";
    for (const QString& d : dirs) {
        QFileInfo fi(d + "/" + name);
        // The first match wins. It is made absolute, so load can tell by the path whether it is
        // the same file even after the working directory changes.
        if (fi.isFile()) return fi.absoluteFilePath().toStdString();
    }
    return {};
}

bool HelpViewer::show(VWindow* owner, const std::string& file, Command command,
                      const std::string& keyword) {
    VNotifier::instance();
    std::string p = resolve(file);
    if (p.empty()) return false;
    auto& v = viewer();
    if (!v) v.reset(new HelpViewer());
    ViewerImpl& d = *v->d_;
    // On failure a window already open keeps its file and page. After a failed first call the
    // viewer exists without widgets, which is why the methods below check for null.
    if (!d.load(p)) return false;
    d.build();
    d.window->setWindowTitle("Help - " + QFileInfo(QString::fromStdString(p)).fileName());
    QString k = QString::fromStdString(keyword);
    vantrel::help::Place to;
    switch (command) {
        // An exact keyword opens its topic; an unknown one starts a search with it, so the reader
        // sees the keywords that begin the same way.
        case key: {
            int i = d.findTopic(k);
            to = i >= 0 ? vantrel::help::Place{topicPage, i, {}}
                        : vantrel::help::Place{searchPage, -1, k};
            break;
        }
        case partialKey:
            to = {searchPage, -1, k};
            break;
        default:
            to = {contentsPage, -1, {}};
            break;
    }
    // Comes after load and build, whose topics and widgets it uses, and before the window is
    // shown, so that opening a hidden window adds nothing to the history.
    d.go(to);
    // A window already on the screen stays where the reader put it.
    if (!d.window->isVisible()) d.placeBeside(owner);
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
    return true;
}

void HelpViewer::installLoopHelp(std::function<std::string(int context)> keywordOf,
                                 std::function<void(const std::string& file)> missing) {
    VNotifier::instance()->setHelpOpener(
        [keywordOf = std::move(keywordOf), missing = std::move(missing)](const std::string& file,
                                                                         int context) {
            // Context 0, or no keywordOf, gives no keyword, and the contents page is opened below.
            const std::string keyword = context != 0 && keywordOf ? keywordOf(context) : "";
            // The viewer opens beside the window the user asked from.
            VWindow* owner = vantrel::gui::windowOf(QApplication::activeWindow());
            const bool shown = show(owner, file, keyword.empty() ? contents : key, keyword);
            // Called for a file that is not found as well as for one that load refuses, since show
            // returns false for both.
            if (!shown && missing) missing(file);
            return shown;
        });
}

// The caller does not own the result, and it must not be used after closeViewer.
HelpViewer* HelpViewer::current() {
    return viewer().get();
}
void HelpViewer::closeViewer() {
    // Destroys the window with its topics and history; the next show starts anew.
    viewer().reset();
}
const std::string& HelpViewer::path() const {
    return d_->path;
}
HelpViewer::Page HelpViewer::page() const {
    return d_->here.page;
}

std::string HelpViewer::topicTitle() const {
    if (d_->here.page != topicPage || d_->here.topic < 0) return {};
    // The index is in range: ViewerImpl::show turns a bad one into the contents page, and load
    // resets the place with the topics.
    return d_->topics[d_->here.topic].title.toStdString();
}

std::string HelpViewer::shownText() const {
    return d_->text ? d_->text->toPlainText().toStdString() : std::string();
}

// Returns what the list holds now: keywords on the search page, topic titles on the other two.
std::vector<std::string> HelpViewer::listedKeywords() const {
    std::vector<std::string> out;
    if (d_->list)
        for (int i = 0; i < d_->list->count(); ++i)
            out.push_back(d_->list->item(i)->text().toStdString());
    return out;
}

bool HelpViewer::isVisible() const {
    return d_->window && d_->window->isVisible();
}

bool HelpViewer::showKeyword(const std::string& keyword) {
    int i = d_->findTopic(QString::fromStdString(keyword));
    // Also covers a viewer whose first file was refused: it has no topics, so go is not reached
    // without widgets.
    if (i < 0) return false;
    d_->go({topicPage, i, {}});
    return true;
}

std::vector<std::string> HelpViewer::buttons() const {
    std::vector<std::string> out;
    // isHidden tells whether the button itself was hidden, so the answer is the same while the
    // whole window is hidden.
    for (QPushButton* b : {d_->contentsButton, d_->searchButton, d_->backButton, d_->closeButton})
        if (b && !b->isHidden()) out.push_back(b->text().remove('&').toStdString());
    return out;
}

// Takes the label without its "&" and runs the same handler as a mouse click. A disabled button
// counts as not pressed, such as Back with no history.
bool HelpViewer::press(const std::string& button) {
    for (QPushButton* b : {d_->contentsButton, d_->searchButton, d_->backButton, d_->closeButton})
        if (b && !b->isHidden() && b->isEnabled() &&
            b->text().remove('&').toStdString() == button) {
            b->click();
            return true;
        }
    return false;
}

void HelpViewer::typeSearch(const std::string& text) {
    if (!d_->search) return;
    d_->search->setFocus();
    // The first key then replaces the old text instead of adding to it.
    d_->search->selectAll();
    // As keys, so that the search follows the typing as it does for a reader.
    for (QChar c : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // Handled before sendEvent returns, so the list is up to date after the last key.
        QApplication::sendEvent(d_->search, &press);
    }
}

void HelpViewer::frame(int& x, int& y, int& w, int& h) const {
    // Before the window is built the null rectangle gives 0 for all four values.
    QRect g = d_->window ? d_->window->frameGeometry() : QRect();
    x = g.x();
    y = g.y();
    w = g.width();
    h = g.height();
}

bool HelpViewer::savePng(const std::string& path) const {
    // Draws the window's contents without the system's frame; false when there is no window or the
    // file cannot be saved.
    return d_->window && d_->window->grab().save(QString::fromStdString(path), "PNG");
}
