// Whether a picture of a line of text holds a word as it is drawn alone: the tests of the header
// block read a label's drawing (or the screen) for the ink of an address drawn by itself.
#pragma once

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

// Where an image differs from its most common colour (its background).
struct Ink
{
    int width = 0;
    int height = 0;
    std::vector<char> set;
    bool At(int x, int y) const { return set[static_cast<size_t>(y * width + x)] != 0; }
};

inline Ink InkOfImage(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    Ink ink{image.width(), image.height(), {}};
    ink.set.resize(static_cast<size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.set[static_cast<size_t>(y * image.width() + x)] = image.pixel(x, y) != background;
    return ink;
}

inline Ink InkOf(const QPixmap& picture)
{
    // A label leaves its background to its parent: drawn over white here.
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawPixmap(0, 0, picture);
    return InkOfImage(image);
}

// Whether the word's ink is found in the line's (a few pixels may differ where the glyphs meet
// their neighbours).
inline bool HoldsInk(const Ink& line, const Ink& word)
{
    int left = word.width, right = -1, top = word.height, bottom = -1, inked = 0;
    for (int y = 0; y < word.height; ++y) {
        for (int x = 0; x < word.width; ++x) {
            if (word.At(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++inked;
            }
        }
    }
    if (right < 0)
        return false;
    // Glyphs may stand a fraction of a pixel apart from where they stand alone: a pixel of ink
    // matches ink one pixel to its left or right.
    const auto near = [](const Ink& ink, int x, int y) {
        return ink.At(x, y) || (x > 0 && ink.At(x - 1, y)) || (x + 1 < ink.width && ink.At(x + 1, y));
    };
    const int allowed = std::max(3, inked / 20);
    for (int dy = -top; dy + bottom < line.height; ++dy) {
        for (int dx = -left; dx + right < line.width; ++dx) {
            int differing = 0;
            for (int y = top; y <= bottom && differing <= allowed; ++y) {
                for (int x = left; x <= right && differing <= allowed; ++x) {
                    const bool drawn = line.At(x + dx, y + dy);
                    differing += word.At(x, y) ? !near(line, x + dx, y + dy) : drawn && !near(word, x, y);
                }
            }
            if (differing <= allowed)
                return true;
        }
    }
    return false;
}

// The ink of the text as a label of the given label's font draws it alone.
inline Ink InkOfTextAlone(QLabel& label, const QString& text)
{
    QLabel alone(text);
    alone.setFont(label.font());
    alone.setTextFormat(Qt::PlainText);
    alone.setTextInteractionFlags(label.textInteractionFlags());
    alone.resize(alone.sizeHint().width() + 8, label.height());
    return InkOf(alone.grab());
}

// Whether the label draws the text as a label of its font draws it alone.
inline bool DrawsText(QLabel& label, const QString& text)
{
    return HoldsInk(InkOf(label.grab()), InkOfTextAlone(label, text));
}
