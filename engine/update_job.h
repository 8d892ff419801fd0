#pragma once
// The one firmware update the program works on: port, files, chosen names and
// the counters that the transfer and the progress display share. There is one
// instance, g_job; the windows, the command line and the worker all use it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/results.h"
#include "engine/update_log.h"
#include "image/image_snapshot.h"
#include "image/mot_file.h"
#include "platform/serial_port.h"
#include "platform/worker_thread.h"

class UpdateJob {
 public:
  UpdateJob() = default;
  UpdateJob(const UpdateJob&) = delete;
  UpdateJob& operator=(const UpdateJob&) = delete;

  // Opens the image, counts its lines, rewinds it and creates the log with its
  // start entry. On false neither file is open. An image that is not a plain
  // file, holds no line or a line past MotFile::kLineLimit is refused before
  // the log is created, with the reason in m_strImageError.
  bool OpenFiles(std::string path, bool chosen);
  // Opens the port by name and sets 115200 baud, 8 data bits, no parity, one stop bit.
  bool OpenPort(std::string name);
  // One exchange with the device: writes `length` bytes of `data` (which is also
  // a zero-terminated string) and waits for the reply.
  ExchangeResult Exchange(const char* data, int length);
  // The same with the result as its number: 0 no answer in time, 1 answered,
  // 3 "SUM ERROR", 4 "ERROR", 5 "DOWNLOAD ERROR", 7 erase time-out.
  int SendCommand(const char* data, int length);

  // Closes the port if it is open; the member keeps the closed port.
  void ClosePort();

  std::unique_ptr<kv::SerialPort> m_hComm;  // null after a failed open
  // The settings, the last poll (m_comStat: the bytes it took; m_dwCommErrors)
  // and the line last read (m_strMotLine) are kept on the job, not in locals,
  // so that the port's and the transfer's last state can be looked at
  // afterwards.
  kv::LineSettings m_dcb;
  MotFile m_motFile;
  UpdateLog m_logFile;
  std::string m_strComPort;
  std::string m_strMotPath;
  std::string m_strMotLine;
  bool m_bMotChosen = false;
  std::atomic<int32_t> m_nLineNo{0};  // written by the worker, read by the display
  std::atomic<int32_t> m_nLineTotal{0};
  int32_t m_nAckLine = 0;
  // For the update record, counted by the worker and read once it has ended:
  // sends of a line after its first, and the device's "Sect Erase" replies
  // (the lines given up unacknowledged are m_nUnackedLines below).
  int32_t m_nResends = 0;
  int32_t m_nEraseReplies = 0;
  kv::PortStatus m_comStat;
  uint32_t m_dwCommErrors = 0;

  // Where the log goes; the working directory's "KVuploader_Log.txt" unless a
  // front end chooses another path.
  std::string m_strLogPath = kDefaultLogName;
  // Why the last OpenPort failed, and the device the name resolved to.
  kv::PortOpenResult m_portOpen;
  // Bytes the last exchange read after the byte that completed its reply: the
  // device may already have sent its verdict on the image behind the last ack.
  std::string m_strReplyRest;
  // True while the device erases a sector within a line's exchange, for a
  // display to tell a long wait from a stalled one.
  std::atomic<bool> m_bErasing{false};
  // Set from another thread to end a running transfer: every wait and pause of
  // the exchanges looks at it.
  std::atomic<bool> m_bStopRequested{false};
  // Why the transfer failed when the device could not say so (image read error,
  // image changed, port gone); empty otherwise.
  std::string m_strTransferError;
  // Lines whose sends ran out without the device's acknowledgement (the
  // transfer goes on past them; the verdict decides). Written by the worker,
  // read once it has ended.
  int32_t m_nUnackedLines = 0;
  // Why the last OpenFiles refused the image; empty when it did not.
  std::string m_strImageError;
  // The image as OpenFiles counted it; the transfer sends only those lines.
  kv::image::ImageSnapshot m_motSnapshot;
};

extern UpdateJob g_job;
extern std::atomic<int32_t> g_uploadResult;
extern kv::ThreadHandle g_hUploadThread;
extern uint32_t g_dwUploadThreadId;

// Sends the whole image, waits for the device's verdict and restarts it.
UploadResult TransferImage();
// The same with the result as its number, 1 to 7.
int SendMotData();
// Entry of the upload worker: stores SendMotData's result in g_uploadResult.
unsigned UploadThreadProc(void* parameter);

// Where OpenPort gets its ports from; tests put a scripted device here.
using PortOpener = std::function<kv::PortOpenResult(const std::string& name)>;
void SetPortOpener(PortOpener opener);  // an empty opener restores the system's
