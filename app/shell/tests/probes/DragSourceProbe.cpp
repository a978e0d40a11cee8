#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A small window titled "Drag source" that starts a drag of its file's URL when pressed, as a file manager does. It
// prints "accepted" whenever a target takes the drag (so a check knows when to release), then "dropped" or "refused"
// when the drag ends.
class DragSource : public QWidget
{
public:
    explicit DragSource(const QString& path) : m_url(QUrl::fromLocalFile(path))
    {
        setWindowTitle(QStringLiteral("Drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* urls = new QMimeData;
        urls->setUrls({m_url});
        drag->setMimeData(urls);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            if (action != Qt::IgnoreAction)
                Say("accepted");
        });
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        // The target reads the URL after the drop from this program, which stays until it is ended.
        Say(done == Qt::IgnoreAction ? "refused" : "dropped");
    }

private:
    QUrl m_url;
};

} // namespace

// MivoDragSourceProbe <file> <x> <y>: the window, 120 x 60, at (x, y) on the screen.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: MivoDragSourceProbe <file> <x> <y>\n");
        return 2;
    }
    DragSource window(QString::fromLocal8Bit(argv[1]));
    window.setGeometry(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt(), 120, 60);
    window.show();
    return application.exec();
}
