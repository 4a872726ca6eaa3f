// Reading a movie and writing its FM2 in blocks: in the translating thread, or, for a movie
// longer than one read, with the next blocks read and the last ones written by threads of their
// own while the translation converts, through a small fixed ring of blocks on each side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace reelwright::translate {

// How a movie is read and its FM2 written.
struct BlockShape {
  // Bytes asked of the input per read: few enough that the bytes just read are still in the
  // processor's cache when they are converted, and enough that a movie of hundreds of megabytes
  // takes only hundreds of reads.
  std::size_t readBytes = std::size_t{512} << 10;
  // Bytes of FM2 handed to the output per write.
  std::size_t writeBytes = std::size_t{512} << 10;
  // Room kept before every read block for the end of a line that began in the block before: a
  // line longer than this is handed over in pieces or gathered apart (see readLines). Rooms of
  // fewer than kShortestLineRoom bytes are made that long.
  std::size_t lineRoom = 8192;
  // Blocks in each ring: the translation holds two read blocks and fills one write block.
  std::size_t slots = 3;
  // Read ahead and write behind on threads of their own, when the movie is longer than a read
  // and the machine has more than one core (on one, the threads would only take turns with the
  // translation).
  bool threaded = true;
};

// The start of a line that decides how it is translated: its key, or the gamepads of a frame
// line, are in its first kShortestLineRoom bytes.
inline constexpr std::size_t kShortestLineRoom = 64;
// Bytes after every read block that may be written (the line-feed scan zeroes them).
inline constexpr std::size_t kReadMargin = 64;

// One block of the input. The line room before `data` and kReadMargin bytes after
// `data + size` belong to the block too, and may be written by whoever holds it.
struct ReadBlock {
  char* data = nullptr;
  std::size_t size = 0;
  bool last = false;    // the input ends after it
  bool failed = false;  // the read failed: the block holds nothing, and nothing follows
};

// Aligned memory for `count` blocks of `bytes` each; freed with the object.
struct BlockMemory {
  std::unique_ptr<char[]> raw;
  char* first = nullptr;
  std::size_t stride = 0;
};

// Hands out the blocks of `input` in order. The first is read at construction; if more follow
// and the shape is threaded, a thread reads the next ones ahead into free blocks of the ring.
// A read error is reported in the block where it happened; nothing is read after it, after the
// end of the input, or once the reader is destroyed (which stops and joins the thread).
class BlockReader {
 public:
  BlockReader(std::istream& input, const BlockShape& shape);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // False when the memory for the ring could not be had.
  bool ready() const { return memory_.raw != nullptr; }
  // True when a thread reads ahead.
  bool threaded() const { return thread_.joinable(); }
  // The bytes before every block where the end of the block before can be carried.
  std::size_t lineRoom() const { return shape_.lineRoom; }
  // The next block, waiting for it to be read. Blocks handed out stay as they are until released.
  ReadBlock next();
  // Gives back the oldest block handed out and not yet released.
  void release();

 private:
  ReadBlock readBlock(std::size_t number);
  void readAhead();

  std::istream& input_;
  BlockShape shape_;
  BlockMemory memory_;
  std::vector<ReadBlock> read_;                             // what each slot of the ring holds
  std::size_t produced_ = 0, consumed_ = 0, released_ = 0;  // counts of blocks
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable blockRead_, blockFree_;
  std::thread thread_;
};

// Takes the FM2 in blocks and writes each to `output` with one write: at once, or on a thread of
// its own that writes behind the translation. After a failed write the stream's state says so,
// failed() turns true, and nothing more is written. Destroying it finishes it.
class BlockWriter {
 public:
  BlockWriter(std::ostream& output, const BlockShape& shape, bool threaded);
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  bool ready() const { return memory_.raw != nullptr; }
  std::size_t blockBytes() const { return shape_.writeBytes; }
  // The block to fill first.
  char* firstBlock() { return memory_.first; }
  // Hands over the first `size` bytes of the block being filled, to be written after those
  // handed before, and returns the next block to fill, waiting for one to be free.
  char* hand(std::size_t size);
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Waits until everything handed over is written and stops the thread; the stream is then the
  // caller's alone again.
  void finish();

 private:
  void write(const char* bytes, std::size_t size);
  void writeBehind();

  std::ostream& output_;
  BlockShape shape_;
  BlockMemory memory_;
  std::vector<std::size_t> sizes_;        // bytes handed in each slot of the ring
  std::size_t handed_ = 0, written_ = 0;  // counts of blocks
  bool stopping_ = false;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable blockHanded_, blockWritten_;
  std::thread thread_;
};

}  // namespace reelwright::translate
