// The driver of FCEUX's core for reelwright-sync: the functions (FCEUD_*) and globals a front
// end of FCEUX defines, written for a program with no window, sound device or input device.
// FCEUX opens files through them: the ROM and the movie are served from the program's memory
// as a one-file archive, and every other file (an IPS patch, a battery save, cheats, the FDS
// BIOS) is missing, so the run depends on nothing but the ROM and the movie, and nothing is
// written.
//
// SPDX-License-Identifier: GPL-2.0-or-later

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "emufile.h"
#include "fceu.h"
#include "file.h"
#include "git.h"
#include "sync/fceux/host.h"
#include "sync/fceux/movie_stream.h"

// The front end's globals the core reads.
int dendy = 0;                // no Dendy: an FM2 can't ask for its timing
int pal_emulation = 0;        // FCEUI_LoadMovie sets the video system from the movie
bool swapDuty = false;        // FCEUX's default: the square channels' duty cycles as on a NES
bool turbo = false;           // no fast-forward: every frame is emulated alike anyway
bool paldeemphswap = false;   // FCEUX's default
int eoptions = 0;             // the front end's options: none (ines.cpp marks a Four Score game)
int closeFinishedMovie = 0;   // a movie played to its end stays finished, as FCEUX's default
int KillFCEUXonFrame = 0;     // never exit on a frame

namespace reelwright::sync::fceux {

Host& host() {
  static Host theHost;
  return theHost;
}

namespace {

// What the input devices read when no movie gives them their state: nothing pressed.
std::uint32_t gamepads = 0;
std::uint32_t pointer[3] = {};
std::uint8_t familyKeyboard[0x48] = {};
std::uint32_t expansion[8] = {};
int currentInput[3] = {SI_GAMEPAD, SI_GAMEPAD, SIFC_NONE};

// Attaches the devices of `port` as FCEUX's own front ends do.
void attach(int port, ESI type) {
  void* state = nullptr;
  int attrib = 0;
  switch (type) {
    case SI_GAMEPAD:
    case SI_SNES:
    case SI_POWERPADA:
    case SI_POWERPADB:
      state = &gamepads;
      break;
    case SI_ZAPPER:
      state = pointer;
      attrib = 1;
      break;
    case SI_ARKANOID:
    case SI_MOUSE:
    case SI_SNES_MOUSE:
      state = pointer;
      break;
    default:
      break;
  }
  FCEUI_SetInput(port, type, state, attrib);
}

void attachExpansion(ESIFC type) {
  void* state = nullptr;
  int attrib = 0;
  switch (type) {
    case SIFC_SHADOW:
    case SIFC_OEKAKIDS:
      state = pointer;
      attrib = 1;
      break;
    case SIFC_ARKANOID:
      state = pointer;
      break;
    case SIFC_FKB:
      state = familyKeyboard;
      break;
    case SIFC_NONE:
      break;
    default:
      state = expansion;
      break;
  }
  FCEUI_SetInputFC(type, state, attrib);
}

// The served file of `name`, or null.
FCEUFILE* openServed(const std::string& name) {
  Host& served = host();
  auto* file = new FCEUFILE();
  file->filename = name;
  file->logicalPath = name;
  file->fullFilename = name;
  file->archiveIndex = 0;
  file->archiveCount = 1;
  if (name == served.romName && served.romImage != nullptr) {
    auto* stream = new EMUFILE_MEMORY(served.romImage->size());
    stream->fwrite(served.romImage->data(), served.romImage->size());
    stream->fseek(0, SEEK_SET);
    file->stream = stream;
    file->size = served.romImage->size();
  } else if (name == served.movieName && served.movie != nullptr) {
    file->stream = new MovieStream(*served.movie);
    file->size = kMovieStreamSize;
  } else {
    delete file;
    return nullptr;
  }
  return file;
}

}  // namespace
}  // namespace reelwright::sync::fceux

using reelwright::sync::fceux::host;

// Files: the ROM and the movie as a one-file archive each, nothing else.
ArchiveScanRecord FCEUD_ScanArchive(std::string name) {
  const auto& served = host();
  const bool known = (name == served.romName && served.romImage != nullptr) ||
                     (name == served.movieName && served.movie != nullptr);
  if (!known) return ArchiveScanRecord();
  ArchiveScanRecord record(0, 1);
  FCEUARCHIVEFILEINFO_ITEM item;
  item.name = name;
  item.size = 0;
  item.index = 0;
  record.files.push_back(item);
  return record;
}
FCEUFILE* FCEUD_OpenArchive(ArchiveScanRecord&, std::string& name, std::string*, int*) {
  return reelwright::sync::fceux::openServed(name);
}
FCEUFILE* FCEUD_OpenArchive(ArchiveScanRecord& record, std::string& name, std::string* inner) {
  return FCEUD_OpenArchive(record, name, inner, nullptr);
}
FCEUFILE* FCEUD_OpenArchiveIndex(ArchiveScanRecord&, std::string& name, int, int*) {
  return reelwright::sync::fceux::openServed(name);
}
FCEUFILE* FCEUD_OpenArchiveIndex(ArchiveScanRecord& record, std::string& name, int index) {
  return FCEUD_OpenArchiveIndex(record, name, index, nullptr);
}
FILE* FCEUD_UTF8fopen(const char*, const char*) { return nullptr; }
EMUFILE_FILE* FCEUD_UTF8_fstream(const char*, const char*) { return nullptr; }

// Messages: errors kept for the program to show, the rest dropped.
void FCEUD_PrintError(const char* text) {
  host().errors += text;
  host().errors += '\n';
}
void FCEUD_Message(const char*) {}
const char* FCEUD_GetCompilerString() { return "reelwright-sync"; }

// The palette the frames' indexes stand for.
void FCEUD_SetPalette(uint8 index, uint8 r, uint8 g, uint8 b) {
  host().palette[index] = {r, g, b};
}
void FCEUD_GetPalette(uint8 index, uint8* r, uint8* g, uint8* b) {
  const auto& colour = host().palette[index];
  *r = colour[0];
  *g = colour[1];
  *b = colour[2];
}

// Input: the devices a movie names, attached as FCEUX's own front ends attach them.
void FCEUD_SetInput(bool fourscore, bool microphone, ESI port0, ESI port1, ESIFC expansion) {
  using namespace reelwright::sync::fceux;
  if (fourscore) {
    currentInput[0] = SI_GAMEPAD;
    currentInput[1] = SI_GAMEPAD;
    currentInput[2] = SIFC_NONE;
  } else {
    currentInput[0] = port0;
    currentInput[1] = port1;
    currentInput[2] = expansion;
  }
  (void)microphone;  // FCEUX's front ends replace pad 2's Start with it: no pad is live here
  attach(0, static_cast<ESI>(currentInput[0]));
  attach(1, static_cast<ESI>(currentInput[1]));
  attachExpansion(static_cast<ESIFC>(currentInput[2]));
  FCEUI_SetInputFourscore(fourscore);
}
void FCEUI_UseInputPreset(int) {}
void GetMouseData(uint32 (&data)[3]) { data[0] = data[1] = data[2] = 0; }
unsigned int* GetKeyboard() {
  static unsigned int keys[256] = {};
  return keys;
}

// Time: the core asks only to pace a window's frames.
uint64 FCEUD_GetTime() { return 0; }
uint64 FCEUD_GetTimeFreq() { return 1000; }
void RefreshThrottleFPS() {}
void FCEUD_SetEmulationSpeed(int) {}
void FCEUD_TurboOn() {}
void FCEUD_TurboOff() {}
void FCEUD_TurboToggle() {}

// What a window, a sound device, a debugger or netplay would show or do: nothing here.
void FCEUD_VideoChanged() {}
bool FCEUD_ShouldDrawInputAids() { return false; }
int FCEUD_ShowStatusIcon() { return 0; }
void FCEUD_ToggleStatusIcon() {}
void FCEUD_HideMenuToggle() {}
void FCEUD_SoundToggle() {}
void FCEUD_SoundVolumeAdjust(int) {}
void FCEUD_DebugBreakpoint(int) {}
void FCEUD_TraceInstruction(uint8*, int) {}
void FCEUD_FlushTrace() {}
void FCEUD_UpdateNTView(int, bool) {}
void FCEUD_UpdatePPUView(int, int) {}
bool FCEUD_PauseAfterPlayback() { return false; }
void FCEUD_NetworkClose() {}
int FCEUD_SendData(void*, uint32) { return 0; }
int FCEUD_RecvData(void*, uint32) { return 0; }
void FCEUD_NetplayText(uint8*) {}
void FCEUD_SaveStateAs() {}
void FCEUD_LoadStateFrom() {}
void FCEUD_MovieRecordTo() {}
void FCEUD_MovieReplayFrom() {}
void FCEUD_AviRecordTo() {}
void FCEUD_AviStop() {}
bool FCEUI_AviIsRecording() { return false; }
bool FCEUI_AviEnableHUDrecording() { return false; }
bool FCEUI_AviDisableMovieMessages() { return true; }
void FCEUI_AviVideoUpdate(const unsigned char*) {}
// The colour of a pixel in FCEUX's modern deemphasis: only a window's blitter asks for it.
u32 ModernDeemphColorMap(const u8*, const u8*, int) { return 0; }
