// The host copy of the FPGA configuration block: its defaults, the write of
// the whole block and the read-back of the unit's copy with its status.
#include "RaftonCntrl.h"

#include "block/ConfigBlock.h"
#include "core/MsgLogger.h"
#include "usbmodule.h"

#include <algorithm>

using namespace rafton;

namespace {

// The code of 0 V: the DAC pair's offset, truncated toward zero, low 16 bits.
// An offset beyond the 64-bit range (or not a number) has no code; it gives
// 0 V's code 0 rather than an undefined conversion.
uint16_t zeroVoltCode(double offset)
{
    if (!(offset > -9.2e18 && offset < 9.2e18))
        return 0;
    return static_cast<uint16_t>(static_cast<int64_t>(offset));
}

} // namespace

void RaftonCntrl::setDefaultConfigParameters()
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    relays = 0x20;
    soft_adc = false;
    cnvst_pw = 12;
    hvps_en = false;
    hvps_pos = false;
    hvps_neg = false;
    sync_lead_dtime = 3;
    sync_edge_r_f = false;
    sync_mode = false;
    up_down_scan = false;
    gain = true;
    run_en = false;
    read_csr_md = false;
    iv_steps = 8;
    iv_samples = 32;
    sync_smpl_num = 0xFFFFF;
    hvps_ctl0 = 0;
    hvps_ctl1 = 0;
    hvps_ctl2 = 0;
    setup_zs_delay = 1000;
    setup_fs_delay = 1000;
    setup_ns_delay = 200;
    setup_iv_delay = 4;
    sync_smpl_div = 0;
    sync_smpl_mult = 24;
    sync_f_smpl_d = 0;
    v_a_def = zeroVoltCode(cal_dac[0][0]);
    v_a_inc = 64;
    v_a_start = zeroVoltCode(cal_dac[0][0]);
    v_b_def = zeroVoltCode(cal_dac[1][0]);
    v_b_inc = -64;
    v_b_start = zeroVoltCode(cal_dac[1][0]);
    v_c_def = zeroVoltCode(cal_dac[2][0]);
    v_c_inc = 0;
    v_c_start = zeroVoltCode(cal_dac[2][0]);
    iv_steps2 = 8;
    iv_samples2 = 32;
    v_a_inc2 = 64;
    v_b_inc2 = -64;
    sync_delay = 0;
    vcCodesExchanged = false;
}

bool RaftonCntrl::writeFpgaConfigParameters(bool clearFifo, bool reset)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    packConfigBlock(*this, clearFifo, reset, usbPacket);
    if (!QuickUsbWriteData(qHandle, usbPacket, CONFIG_PACKET_SIZE)) {
        RAFTON_LOG(LOG_ERROR, "Failed to writeFpgaConfigParameters(%d, %d)\n", clearFifo ? 1 : 0, reset ? 1 : 0);
        return false;
    }
    if (clearFifo) {
        // A running read owns fifoPos; it honours the discard before its next word.
        fifoDiscard = true;
        if (!readInProgress)
            fifoPos = fifoSize;
    }
    return true;
}

bool RaftonCntrl::readFpgaConfigParameters()
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const bool setHere = !read_csr_md;
    if (setHere) {
        read_csr_md = true;
        if (!writeFpgaConfigParameters(false, false)) {
            read_csr_md = false;
            RAFTON_LOG(LOG_ERROR, "Failed to writeFpgaConfigParameters(false, false)\n");
            return false;
        }
    }

    // A flag left set in the host copy would make the unit answer
    // measured-data reads with the block after the next write, so it is
    // cleared on every path that set it.
    uint8_t incoming[CONFIG_PACKET_SIZE];
    unsigned long length = CONFIG_PACKET_SIZE;
    // A read that hands back fewer bytes than the block holds is a failed read.
    if (!QuickUsbReadData(qHandle, incoming, &length) || length != CONFIG_PACKET_SIZE) {
        if (setHere)
            read_csr_md = false;
        RAFTON_LOG(LOG_ERROR, "Failed to read data from Fpga\n");
        return false;
    }
    std::copy(incoming, incoming + CONFIG_PACKET_SIZE, usbPacket);
    unpackConfigBlock(usbPacket, *this);

    if (setHere) {
        read_csr_md = false;
        if (!writeFpgaConfigParameters(false, false)) {
            RAFTON_LOG(LOG_ERROR, "Failed to writeFpgaConfigParameters(false, false)\n");
            return false;
        }
    }
    return true;
}
