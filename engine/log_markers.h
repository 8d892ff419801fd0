#pragma once
// The markers of the update log, spelled exactly as the log has always had them
// (tools that read old logs search for these strings).

namespace logmark {

inline constexpr char kLogStart[] = "****[LOG START]****\n";
inline constexpr char kSendData[] = "****[SEND_DATA]****\n";
inline constexpr char kReceiveRcvbuf[] = "****[RECIEVE_DATA rcvbuf]****\n";
inline constexpr char kReceiveChkbuf[] = "****[RECIEVE_DATA chkbuf]****\n";
inline constexpr char kSectErase[] = "[RCV Sect Erase]\n";
inline constexpr char kWait2Sec[] = "[WAIT 2SEC]\n";
inline constexpr char kIntervalOver[] = "[INTERVAL OVER]\n";
inline constexpr char kMotDataSend[] = "****MOT_DATA_SEND***\n";
inline constexpr char kEndMotDataSend[] = "[END MOTDATA SEND]\n";
inline constexpr char kWait1Sec[] = "[WAIT 1SEC]\n";
inline constexpr char kReceiveRcvbuf2[] = "****[RECIEVE_DATA rcvbuf2]****\n";
inline constexpr char kReceiveChkbuf2[] = "****[RECIEVE_DATA chkbuf2]****\n";
inline constexpr char kSendReset[] = "[SEND_!!RESET]\n";
inline constexpr char kResetSendError[] = "[AT !!RESET SEND ERROR]\n";

}  // namespace logmark
