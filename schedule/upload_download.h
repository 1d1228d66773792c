// Moving the whole timer schedule between the controller and the TimerTable;
// both report through the link reporter.
#pragma once

void UploadTimers();    // Timers > Upload from CP290
void DownloadTimers();  // Timers > Download to CP290
