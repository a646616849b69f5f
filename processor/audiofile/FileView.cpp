/*
 * Builds the view as a list of pieces in view order, each a run of the file or bytes of its own
 * with where it starts in the view, and serves a read by finding the piece that holds its position
 * and copying on across pieces until n bytes are done or a file read comes up short.
 */
#include "FileView.h"

#include <algorithm>
#include <cstring>

namespace kelm::audiofile
{

void FileView::addRange (std::int64_t position, std::int64_t length)
{
    position = std::max<std::int64_t> (position, 0);
    // A range starting at or past the file's end, or of no length, adds nothing.
    length = std::min (length, file->size() - position);

    if (length <= 0)
        return;

    // A range that goes on from the last one joins it: the pages of one stream, one after another.
    if (! pieces.empty() && pieces.back().filePosition >= 0 && pieces.back().filePosition + pieces.back().length == position)
    {
        // Adding 100 bytes at 500 after a piece covering file bytes 400 to 500 leaves one piece of
        // 200 bytes.
        pieces.back().length += length;
        total += length;
        return;
    }

    Piece piece;
    piece.start = total;
    piece.length = length;
    piece.filePosition = position;
    pieces.push_back (std::move (piece));
    total += length;
}

void FileView::addBytes (std::vector<unsigned char> bytes)
{
    if (bytes.empty())
        return;

    Piece piece;
    piece.start = total;
    piece.length = static_cast<std::int64_t> (bytes.size());
    piece.bytes = std::move (bytes);
    total += piece.length;
    pieces.push_back (std::move (piece));
}

std::size_t FileView::readSome (std::int64_t pos, void* dest, std::size_t n) const
{
    auto* out = static_cast<unsigned char*> (dest);
    std::size_t done = 0;

    if (pos < 0)
        return 0;

    // The first piece that ends after pos; pieces are few and in order.
    auto piece = std::upper_bound (pieces.begin(), pieces.end(), pos,
                                   [] (std::int64_t p, const Piece& x) { return p < x.start + x.length; });

    for (; piece != pieces.end() && done < n; ++piece)
    {
        // Only the first piece visited is entered past its start: pieces lie back to back, so each
        // later one is entered at its start.
        const auto offset = pos + static_cast<std::int64_t> (done) - piece->start;
        const auto wanted = static_cast<std::size_t> (std::min<std::int64_t> (piece->length - offset, static_cast<std::int64_t> (n - done)));

        if (piece->filePosition < 0)
        {
            std::memcpy (out + done, piece->bytes.data() + offset, wanted);
            done += wanted;
            continue;
        }

        const auto got = file->readSome (piece->filePosition + offset, out + done, wanted);
        done += got;

        // A short file read ends the copy, so the bytes returned never hold a gap.
        if (got < wanted)
            break;
    }

    return done;
}

} // namespace kelm::audiofile
