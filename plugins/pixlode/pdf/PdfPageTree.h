#pragma once

class QByteArray;

// True when the PDF bytes hold a node whose /Kids lead back to itself. Qt's PDF module, looking for a page below
// such a page tree node, asks for it again forever while holding its library lock, so the loader refuses these
// files before handing them over.
//
// The scan does not follow the cross-reference table. It reads every object the bytes define, wherever an
// "N G obj" stands and in every object stream it can inflate, and takes all definitions of one number together:
// a cycle shows whichever definition the PDF library picks. A file whose only cycle runs through definitions an
// update replaced, or through a /Kids tree other than the pages', is refused too; neither comes from a sound
// writer. Object streams under encryption or a filter other than Flate stay unread.
bool HasCyclicPageTree(const QByteArray& data);
