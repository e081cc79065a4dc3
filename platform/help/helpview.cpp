/*
 * Reads a help file into topics and shows it in one reused Qt window with a keyword field, a list
 * and a text pane. HelpViewer::show resolves the name, loads the file if its path is new, builds
 * the widgets once and then picks a page. The pages share the same list, heading and text widgets,
 * so each page method refills them and sets page and topic to match. Widgets exist only after
 * build, which is why several accessors test for null.
 */
#include "platform/help/helpview.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

#include "platform/views/gui/detail/guiprivate.h"
#include "platform/views/gui/vnotifier.h"

namespace vantrel::help {

// One "== " section of the file. The title is also the first keyword, so a single lookup serves
// both.
struct Topic {
    QString title;
    QStringList keywords;
    QString text;
};

// The window owns the widgets through Qt parenting; the raw pointers stay null until build and die
// with the window.
struct ViewerImpl {
    std::unique_ptr<QWidget> window;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    QTextBrowser* text = nullptr;
    QLabel* heading = nullptr;
    std::string path;
    QString preface;
    std::vector<Topic> topics;
    HelpViewer::Page page = HelpViewer::contentsPage;
    // Index into topics while a topic is shown, -1 on the other two pages.
    int topic = -1;

    bool load(const std::string& p);
    void build();
    void showContents();
    void showSearch(const QString& filter);
    void showTopic(int index);
    int findTopic(const QString& keyword) const;
};

// Parses the file line by line. An unreadable file returns false before anything is cleared, so
// the topics and path already held survive.
bool ViewerImpl::load(const std::string& p) {
    QFile f(QString::fromStdString(p));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString all = QString::fromUtf8(f.readAll());
    topics.clear();
    preface.clear();
    Topic* cur = nullptr;
    for (const QString& rawLine : all.split('\n')) {
        QString line = rawLine;
        // Splitting at LF leaves the CR of a CR LF file on the line, where it would end up in
        // titles and text.
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith("== ")) {
            Topic t;
            QString head = line.mid(3);
            qsizetype bar = head.indexOf('|');
            t.title = (bar < 0 ? head : head.left(bar)).trimmed();
            t.keywords << t.title;
            // "Fiducials Dialog | fiducial marks; Marks" gives three keywords, the title first.
            // Empty pieces, as in "a;;b", are dropped.
            if (bar >= 0)
                for (const QString& k : head.mid(bar + 1).split(';'))
                    if (!k.trimmed().isEmpty()) t.keywords << k.trimmed();
            topics.push_back(t);
            // Taken anew after each push_back, since growing the vector may move the topics and
            // leave the old pointer dangling.
            cur = &topics.back();
        } else if (cur) {
            cur->text += line + "\n";
        } else {
            preface += line + "\n";
        }
    }
    path = p;
    return true;
}

void ViewerImpl::build() {
    if (window) return;
    // It has no Qt parent, so the unique_ptr is its only owner.
    window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->resize(640, 420);
    auto* outer = new QVBoxLayout(window.get());
    search = new QLineEdit(window.get());
    search->setPlaceholderText("Type a keyword");
    outer->addWidget(search);
    auto* split = new QSplitter(window.get());
    list = new QListWidget(split);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    heading = new QLabel(right);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    text = new QTextBrowser(right);
    rl->addWidget(heading);
    rl->addWidget(text);
    split->setStretchFactor(1, 3);
    outer->addWidget(split);
    // textEdited fires for typing but not for setText, so showSearch can fill the field without
    // calling itself.
    QObject::connect(search, &QLineEdit::textEdited, window.get(),
                     [this](const QString& s) { showSearch(s); });
    // Rows hold titles or keywords depending on the page; findTopic takes either.
    QObject::connect(list, &QListWidget::itemActivated, window.get(), [this](QListWidgetItem* it) {
        int i = findTopic(it->text());
        if (i >= 0) showTopic(i);
    });
    QObject::connect(list, &QListWidget::itemClicked, window.get(), [this](QListWidgetItem* it) {
        int i = findTopic(it->text());
        if (i >= 0) showTopic(i);
    });
}

// Compares whole keywords, ignoring case and outer blanks. A keyword shared by several topics
// finds the first in file order; -1 means no match.
int ViewerImpl::findTopic(const QString& keyword) const {
    for (size_t i = 0; i < topics.size(); ++i)
        for (const QString& k : topics[i].keywords)
            if (k.compare(keyword.trimmed(), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void ViewerImpl::showContents() {
    page = HelpViewer::contentsPage;
    topic = -1;
    list->clear();
    for (const Topic& t : topics) list->addItem(t.title);
    heading->setText("Contents");
    text->setPlainText(preface.trimmed());
}

// Lists the keywords that begin with the filter, ignoring case; an empty filter lists them all.
// "Cam" finds "Camera Station Dialog" though findTopic would not.
void ViewerImpl::showSearch(const QString& filter) {
    page = HelpViewer::searchPage;
    topic = -1;
    list->clear();
    QStringList all;
    for (const Topic& t : topics)
        for (const QString& k : t.keywords)
            if (filter.isEmpty() || k.startsWith(filter.trimmed(), Qt::CaseInsensitive)) all << k;
    // A keyword that several topics spell alike is listed once.
    all.removeDuplicates();
    all.sort(Qt::CaseInsensitive);
    list->addItems(all);
    // Leaves the field alone while the user types, as setText would move the cursor to the end.
    if (search->text() != filter) search->setText(filter);
    heading->setText("Search");
    text->clear();
}

// The index must be valid for topics; callers pass only what findTopic found.
void ViewerImpl::showTopic(int index) {
    // The list shows the contents, with the topic chosen.
    list->clear();
    for (const Topic& t : topics) list->addItem(t.title);
    list->setCurrentRow(index);
    page = HelpViewer::topicPage;
    topic = index;
    heading->setText(topics[index].title);
    text->setPlainText(topics[index].text.trimmed());
}

}  // namespace vantrel::help

using vantrel::help::ViewerImpl;

namespace {
// Holds the single viewer. closeViewer destroys it, and pointers obtained from current() dangle
// from then on.
std::unique_ptr<HelpViewer>& viewer() {
    static std::unique_ptr<HelpViewer> v;
    return v;
}
}  // namespace

HelpViewer::HelpViewer() : d_(std::make_unique<ViewerImpl>()) {}
// Defined here because the unique_ptr needs the complete ViewerImpl to delete it.
HelpViewer::~HelpViewer() = default;

std::string HelpViewer::resolve(const std::string& file) {
    if (file.empty()) return {};
    QString name = QString::fromStdString(file);
    // A name with a slash skips the search and comes back unchanged, so a relative one stays
    // relative.
    if (name.contains('/')) return QFileInfo(name).isFile() ? file : std::string();
    QStringList dirs;
    if (const char* p = std::getenv("VANTREL_HELP_PATH"))
        for (const QString& d : QString::fromLocal8Bit(p).split(':', Qt::SkipEmptyParts)) dirs << d;
    // applicationDirPath needs an application object.
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath();
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << d + "/vantrel";
    dirs << ".";
    for (const QString& d : dirs) {
        QFileInfo fi(d + "/" + name);
        if (fi.isFile()) return fi.absoluteFilePath().toStdString();
    }
    return {};
}

// Returns false before any page or window change if the file is not found or not loaded.
bool HelpViewer::show(VWindow* owner, const std::string& file, Command command,
                      const std::string& keyword) {
    VNotifier::instance();
    std::string p = resolve(file);
    if (p.empty()) return false;
    auto& v = viewer();
    if (!v) v.reset(new HelpViewer());
    ViewerImpl& d = *v->d_;
    if (d.path != p && !d.load(p)) return false;
    d.build();
    d.window->setWindowTitle("Help - " + QFileInfo(QString::fromStdString(p)).fileName());
    QString k = QString::fromStdString(keyword);
    switch (command) {
        case key: {
            int i = d.findTopic(k);
            if (i >= 0)
                d.showTopic(i);
            else
                d.showSearch(k);
            break;
        }
        case partialKey:
            d.showSearch(k);
            break;
        default:
            d.showContents();
            break;
    }
    (void)owner;
    d.window->show();
    d.window->raise();
    return true;
}

void HelpViewer::installLoopHelp() {
    VNotifier::instance()->setHelpOpener(
        [](const std::string& file, int context) { return show(nullptr, file, contents, ""); });
}

HelpViewer* HelpViewer::current() {
    return viewer().get();
}
void HelpViewer::closeViewer() {
    viewer().reset();
}
const std::string& HelpViewer::path() const {
    return d_->path;
}
HelpViewer::Page HelpViewer::page() const {
    return d_->page;
}

std::string HelpViewer::topicTitle() const {
    if (d_->page != topicPage || d_->topic < 0) return {};
    return d_->topics[d_->topic].title.toStdString();
}

std::string HelpViewer::shownText() const {
    return d_->text ? d_->text->toPlainText().toStdString() : std::string();
}

std::vector<std::string> HelpViewer::listedKeywords() const {
    std::vector<std::string> out;
    if (d_->list)
        for (int i = 0; i < d_->list->count(); ++i)
            out.push_back(d_->list->item(i)->text().toStdString());
    return out;
}

// Closing the window only hides it, so current() can be non-null while this is false.
bool HelpViewer::isVisible() const {
    return d_->window && d_->window->isVisible();
}

// A hit implies a loaded file, and show builds the widgets right after loading, so showTopic has
// them to fill.
bool HelpViewer::showKeyword(const std::string& keyword) {
    int i = d_->findTopic(QString::fromStdString(keyword));
    if (i < 0) return false;
    d_->showTopic(i);
    return true;
}

bool HelpViewer::savePng(const std::string& path) const {
    return d_->window && d_->window->grab().save(QString::fromStdString(path), "PNG");
}
