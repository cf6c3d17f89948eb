// RaftonCntrl: one scanner control unit reached through one USB interface
// module. This one declaration is shared by the controller library rafton2
// and by the program, which embeds the object by value and reads and writes
// some public fields directly; every field is therefore public and in a fixed
// order.
#ifndef RAFTONCNTRL_H
#define RAFTONCNTRL_H

#include <atomic>
#include <cstdint>
#include <mutex>

#if defined(_WIN32)
#  if defined(RAFTON2_BUILD)
#    define RAFTON_API __declspec(dllexport)
#  else
#    define RAFTON_API __declspec(dllimport)
#  endif
#else
#  define RAFTON_API __attribute__((visibility("default")))
#endif

class RAFTON_API RaftonCntrl {
public:
    RaftonCntrl();
    ~RaftonCntrl();
    RaftonCntrl(const RaftonCntrl&) = delete;
    RaftonCntrl& operator=(const RaftonCntrl&) = delete;

    static const char API_VERSION[];
    static const uint32_t I2C_MAGIC_STRING;

    // lifetime
    int getCalibrationProgress() const;

    // logging
    int setLogging(int mode);
    char* getLogFileName();

    // configuration block
    void setDefaultConfigParameters();
    bool writeFpgaConfigParameters(bool clearFifo, bool reset);
    bool readFpgaConfigParameters();

    // connection
    int connectTo(bool force);
    int connectTo(char* devName, bool force, bool initAdc);
    int disconnect();
    bool findVeltorDevice(char*& devName, bool& recognized);
    int getDevNames(char* buf, unsigned long len);
    bool programFPGA(const char* path);

    // calibration record
    int readRaftonConfigParameters();
    int writeRaftonConfigParameters(char* devName);
    int eraseI2C(unsigned addr, unsigned count, char value);
    void printI2cMem();

    // descriptions
    int getSystemShortDescription(char* buf, int& len);
    int getSystemDescription(char* buf, int& len);
    void print();

    // RS-232
    int writeRS232(unsigned char port, char* data, unsigned short len);
    int readRS232(unsigned char port, char* data, unsigned short* len);
    int flushRS232(unsigned char port);
    int getNumRS232(unsigned char port, unsigned short* count);
    int setRS232BaudRate(unsigned long baud);

    // scan control
    int startScan();
    int stopScan();
    int abortAll();

    // voltages
    int setDefVoltages(double* v);
    int setScanVoltages(double* start, double* end, int& leadCh, double& step);
    int setScanVoltages(unsigned channel, double start, double step1, double turn, double step2, double end);
    int setScanVoltages(double& vaStart, double& vaStep, double& vaEnd, double& vbStart, double& vbStep,
                        double& vbEnd, double& vc);

    // scan type
    int setScanType(bool doubleEnded, bool synchronized, bool risingEdge);
    int setSyncScanParameters(double& timeRes, unsigned& acqStart, unsigned& acqEnd, unsigned& syncDelay,
                              bool trmAvg);
    double getSyncFreq(bool restart);

    // range, delays, averaging
    int setMeasuringRange(unsigned range);
    int setSettlingDelaysAuto(bool on);
    int setSettlingDelays(unsigned zs, unsigned fs, unsigned ns, unsigned iv);
    int setSettlingDelays();
    void getSettlingDelays(unsigned* zs, unsigned* fs, unsigned* ns, unsigned* iv);
    void setAverage(unsigned n);
    int setAverageHW(unsigned samples, unsigned samples2);

    // readers
    int readFpgaFifoData(double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan);
    int readFpgaFifoData2(double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan);
    int readFpgaFifoDataTRM(double*& data, unsigned& xLength, unsigned& yLength, unsigned& timeOfScan);

    // one scan
    int getDataFromOneScan(double*& data, unsigned& xLength, unsigned& yLength, double& timeRes,
                           unsigned& acqStart, unsigned& timeOfScan, bool avg);
    int toPhysicalUnits(double* data, unsigned xLength, unsigned yLength);
    int calibrate();
    void fitLinear(const double* x, const double* y, unsigned n, double* a, double* b);
    void fitLinear(double x0, double dx, double* y, unsigned n, double* a, double* b);
    void findLinearRange(double* y, int& n, int& start);

    // resources
    void estimateScanResources();
    int getScanResources(double& sweepFreq, double& scanTime, double& syncFreq, long& dataSamples);
    int getScanProgress(int& percent, double& scanTime, int& elapsed);

    // ---- USB module identity ----
    uint32_t qHandle;
    char qDevName[10];
    char qusbMake[128];
    char qusbModel[128];
    char qusbSerial[128];
    char qusbHWRev[20];
    uint16_t qusbDriverVer[3];
    uint16_t qusbDllVer[3];
    bool qusbHSpeed;

    // ---- calibration record image (I2cMemory) ----
    uint32_t i2cMagicString;
    int32_t i2cFormatVersion;
    char devName[20];
    int32_t createTime;
    int32_t calTime;
    double vRange[3][2];
    double iRange[4];
    double rCurrent[2];
    double rFilter;
    double cal_dac[4][2];
    double cal_adc_v[2];
    double cal_adc_i[4][2];
    double vSettling[3][2][2];
    uint32_t hwFlags;

    // ---- transfer buffers ----
    uint8_t usbPacket[64];
    uint16_t fifoBuf[65536];
    uint32_t fifoSize;
    uint32_t fifoReadBytes;
    uint32_t fifoPos;
    double* dataBuf;
    double* avgBuf;
    uint32_t dataBufSize;
    double* vTable;
    uint32_t vTableSize;

    // ---- scan statistics; the counters and start time are shared with the
    // acquisition thread ----
    std::atomic<uint32_t> scanSamplesAcquired;
    std::atomic<uint32_t> scanSamplesTotal;
    std::atomic<int32_t> scanStartTime;
    double scanSweepFreq;
    double scanTimeDuration;
    double scanSyncFreq;
    uint32_t scanMemorySize;

    // ---- state flags and averaging ----
    // Raised by abortAll, possibly from another thread; ends the FPGA load
    // under way or the next one, which takes it down.
    std::atomic<bool> abortFlag;
    int32_t calProgress;
    bool connected;
    bool i2cMemValid;
    bool secondVariant;
    bool trmRangeOption;
    bool settlingAuto;
    bool vFromAdc;
    uint32_t avgSweeps;
    bool trmAvg;
    uint32_t trmAvgGroup;

    // ---- configuration block (FpgaConfigParameters), host copy ----
    uint8_t relays;
    bool soft_adc;
    uint8_t cnvst_pw;
    bool hvps_en;
    bool hvps_pos;
    bool hvps_neg;
    uint8_t sync_lead_dtime;
    bool sync_edge_r_f;
    bool sync_mode;
    bool up_down_scan;
    bool gain;
    std::atomic<bool> run_en; // polled by the reader while stopScan clears it
    bool read_csr_md;
    uint16_t iv_steps;
    uint32_t iv_samples;
    uint32_t sync_smpl_num;
    uint8_t hvps_ctl0;
    uint8_t hvps_ctl1;
    uint8_t hvps_ctl2;
    uint32_t setup_zs_delay;
    uint32_t setup_fs_delay;
    uint32_t setup_ns_delay;
    uint8_t setup_iv_delay;
    uint8_t sync_smpl_div;
    uint8_t sync_smpl_mult;
    uint32_t sync_f_smpl_d;
    uint16_t dac_val;
    uint16_t v_a_def;
    int16_t v_a_inc;
    uint16_t v_a_start;
    uint16_t v_b_def;
    int16_t v_b_inc;
    uint16_t v_b_start;
    uint16_t v_c_def;
    int32_t v_c_inc;
    uint16_t v_c_start;
    uint16_t iv_steps2;
    uint32_t iv_samples2;
    int16_t v_a_inc2;
    int16_t v_b_inc2;
    uint32_t sync_delay;
    uint16_t fpgaFirmwareID;
    bool serialTrasceiverBusy;
    bool sync_frq_high;
    bool sync_frq_low;
    bool sync_frq_locked;
    uint32_t sync_frq8;

    // ---- thread coordination (beyond the fields above) ----
    // Serialises every pack, block write and read-back and the host fields
    // they touch; recursive because set-up members write blocks while they
    // hold it.
    std::recursive_mutex cfgMutex;
    // Raised by stopScan before its write; only startScan clears it. Readers
    // end on it and recovery never sets the run flag again while it is up.
    std::atomic<bool> stopRequested;
    // Held by a reading call for its whole duration.
    std::atomic<bool> readInProgress;
    // stopScan calls that have raised the stop and not yet returned. A wait
    // held under cfgMutex (the lock wait) ends while one is waiting, so no
    // stop waits behind it.
    std::atomic<int> stopsWaiting{0};

    // ---- scan set-up state ----
    // First hardware variant only: set from the start of a scan to its stop,
    // while v_c_def holds the scan's channel-c code and v_c_start the idle
    // code. Ties the exchange of the two to real idle/running transitions.
    bool vcCodesExchanged;
    // Guards the published resource estimate (scanSweepFreq,
    // scanTimeDuration, scanSyncFreq, scanMemorySize), which the GUI thread
    // reads while the acquisition thread refreshes it.
    std::mutex statsMutex;

    // ---- measured-data stream ----
    // Raised by a block write with FIFO clear; the reader, which alone moves
    // fifoPos, drops its buffered words before it takes the next one.
    std::atomic<bool> fifoDiscard{false};
};

#endif
