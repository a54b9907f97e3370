// velkora-msgtool: plays a window of the message layer from the command line.
//   register CLASS CAPTION [--reply N]  prints "handle H", then "msg wParam lParam"
//                                       for each message received, answering N;
//                                       runs until killed or standard input closes
//   send CLASS CAPTION MSG WPARAM LPARAM prints the result; exit 1 when no such
//                                       window or no answer
//   list                                prints "handle<TAB>class<TAB>caption" per window
#pragma once

#include <QStringList>

int runMsgTool(const QStringList& arguments);
