#include <QApplication>

// The reference of the start-up benchmark: the least a Qt widgets program does before it can run.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return 0;
}
