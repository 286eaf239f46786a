#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures of the main window, drawn in code. Every picture is laid out on
// a 16-unit grid and painted at the size asked for, on a transparent
// background, with a device pixel ratio of 1. All share one style: the same
// outline width, one palette and light falling from the top left.
//
// The numbered images are the one image list that the main window's trees and
// lists share; their numbers carry meaning and never change:
//   1 failure (sad face)              13 connection state (arrows left and right)
//   2 handled file (check mark)       14 remote endpoint (globe)
//   3 domain (two networked PCs)      15 executable (gears)
//   4 available node (computer)       16 process identifier, module (question mark)
//   5 selected/destination node       17 local endpoint (return arrow)
//   6 port monitor idle (dark bulb)   18 "Modules" item (linked blocks)
//   7 port monitor sampling (lit)     19 destination folder (closed folder)
//   8 paused / being worked on        20 folder expanded or finished (open folder)
//     (stopwatch)                     21 drop allowed (hand holding a document)
//   9 drag icon (arrow up-left)       22 drop refused (no-entry sign)
//  10 drag over the selected list     23 copy-plan root (closed stack of folders)
//     (arrow down-left)               24 copy-plan root expanded (open stack)
//  11 network root (organisation chart)
//  12 protocol (two networked PCs, green, set diagonally)
namespace modQuorvane::images {

inline constexpr int imageCount = 24;

// Names for the numbers the copy plan, the network tree and the port monitor use.
enum Number : int {
    Failure = 1,
    HandledFile = 2,
    Domain = 3,
    AvailableNode = 4,
    SelectedNode = 5,
    BulbIdle = 6,
    BulbSampling = 7,
    BulbPaused = 8,
    Busy = 8,
    DragNodes = 9,
    DragOverList = 10,
    NetworkRoot = 11,
    PortProtocol = 12,
    PortState = 13,
    RemoteEndpoint = 14,
    Executable = 15,
    ProcessOrModule = 16,
    LocalEndpoint = 17,
    Modules = 18,
    Folder = 19,
    FolderExpanded = 20,
    DropRefused = 22,
    CopyPlanRoot = 23,
    CopyPlanRootExpanded = 24,
};

// The numbered images at size x size pixels; index 0 holds image 1. Empty
// for a size below 1.
QList<QPixmap> imageList1(int size = 16);

// Image `number` (1..imageCount) at size x size pixels; a null pixmap for any
// other number or a size below 1.
QPixmap image(int number, int size = 16);

// The program's icon: a black arrow curving to the right, at 16 and 32 pixels.
QIcon programIcon();

// The picture of the status bar's first panel: a question mark in a speech
// balloon.
QPixmap helpBalloon(int size = 16);

// The port monitor's indicator: a lit light bulb.
QPixmap lightBulb(int size = 33);

// The two pictures that the about box swaps: the program's arrow in black
// (which 0) and in blue (which 1). Null for another `which`.
QPixmap aboutIcon(int which, int size = 32);

}  // namespace modQuorvane::images
