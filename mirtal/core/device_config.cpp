/*
 * Gathers the configuration's scaling inputs into one context, then passes it with the registers
 * and scale records to RecomputeScaleTable.
 */
#include "mirtal/core/device_config.h"

namespace mirtal {

RecomputeResult RecomputeScaleRecords(DeviceConfig& c) {
  ScaleContext ctx;
  ctx.model = c.model;
  ctx.mappedModel = c.mappedModel;
  ctx.wiring = c.wiring;
  ctx.nominalPresetIndex = c.nominalPresetIndex;
  ctx.ratioBlock = c.ratioBlock;
  ctx.reverseFlags = c.reverseFlags;
  return RecomputeScaleTable(c.registers, ctx, c.scaleRecords);
}

}  // namespace mirtal
