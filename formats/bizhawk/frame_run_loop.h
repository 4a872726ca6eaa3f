// The loop that converts a run of frame lines, written once for the forms of frame_runs.cpp,
// which includes it in a namespace of each form: `Form` names the form (its window, its test of
// a batch of lines, its blocks' maps and how a line is mapped), REELWRIGHT_RUN_TARGET the
// instruction set its functions are compiled for. Included nowhere else, and more than once.

// The run loop for lines of `content` bytes before their line end.
template <std::size_t kBlockCount, bool kCrLf, int kWindows>
REELWRIGHT_RUN_TARGET const char* convertLines(const char* line, const char* end,
                                               std::size_t content, const Blocks& shape,
                                               fm2::Fm2Writer& output) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  const Windows<Form::kWindow> windows(lineBytes);
  const auto ranges = rangesOf<Form::kWindow, kCrLf, kWindows>(line, content, shape);
  const typename Form::Maps maps = Form::mapsOf(shape);
  const std::size_t outBytes = shape.outBytes;
  const std::size_t roomPerLine = shape.roomPerLine;
  const std::size_t atOnce = std::min(kLinesAtOnce * roomPerLine, fm2::kMostRoom) / roomPerLine;
  if (atOnce == 0) return line;
  const auto test = [&](typename Form::Tally& tally, const char* from) {
    tally.template add<kWindows>(from, from + windows.middle, from + windows.last, ranges);
  };
  for (;;) {
    const std::size_t lines = std::min(atOnce, static_cast<std::size_t>(end - line) / lineBytes);
    if (lines == 0) return line;
    char* const start = output.room(lines * roomPerLine);
    // The lines are converted before they are known to be like the first, their tests
    // gathered into one, which spares a branch a line: when one is unlike it, they are converted
    // again a line at a time, up to that one.
    typename Form::Tally tally;
    const char* from = line;
    char* out = start;
    for (std::size_t pairs = lines / 2; pairs != 0; --pairs) {
      test(tally, from);
      test(tally, from + lineBytes);
      Form::template mapLine<kBlockCount>(from, out, maps);
      Form::template mapLine<kBlockCount>(from + lineBytes, out + outBytes, maps);
      from += 2 * lineBytes;
      out += 2 * outBytes;
    }
    if (lines % 2 != 0) {
      test(tally, from);
      Form::template mapLine<kBlockCount>(from, out, maps);
      from += lineBytes;
      out += outBytes;
    }
    if (!tally.allFine()) [[unlikely]] {
      out = start;
      for (;; line += lineBytes, out += outBytes) {
        typename Form::Tally one;
        test(one, line);
        if (!one.allFine()) break;
        Form::template mapLine<kBlockCount>(line, out, maps);
      }
      output.commit(static_cast<std::size_t>(out - start));
      return line;
    }
    line = from;
    output.commit(static_cast<std::size_t>(out - start));
  }
}

template <bool kCrLf, int kWindows>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  switch (blocks.count) {
    case 1:
      return convertLines<1, kCrLf, kWindows>(line, end, content, blocks, output);
    case 2:
      return convertLines<2, kCrLf, kWindows>(line, end, content, blocks, output);
    case 3:
      return convertLines<3, kCrLf, kWindows>(line, end, content, blocks, output);
    default:
      return convertLines<4, kCrLf, kWindows>(line, end, content, blocks, output);
  }
}

// A line and its line end of more than two windows are read in three, of more than one in two,
// others in one; the lines a run takes fit in two of 32 bytes.
template <bool kCrLf>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  if (lineBytes <= Form::kWindow) {
    return convertLinesOf<kCrLf, 1>(line, end, content, blocks, output);
  }
  if constexpr (2 * Form::kWindow >= kLongestRunLine + 2) {
    return convertLinesOf<kCrLf, 2>(line, end, content, blocks, output);
  } else {
    if (lineBytes <= 2 * Form::kWindow) {
      return convertLinesOf<kCrLf, 2>(line, end, content, blocks, output);
    }
    return convertLinesOf<kCrLf, 3>(line, end, content, blocks, output);
  }
}
