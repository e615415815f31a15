/*
 * Holds the report page's stylesheet and script as raw string constants, embedded whole in each
 * page. The script relies on what the chart writer emits: data-points, data-t, data-h, data-r and
 * data-span on each svg.trend, and a path.step inside any trend with points. It also needs
 * data-ended-ms on the body, data-gates on #gates, the #search, #found, #lines and #tip elements,
 * and script.later templates inside details.group. Class names such as mk, outage, band and run
 * tie the stylesheet to the SVG that the chart writer produces.
 */
#include "output/report_assets.h"

namespace dedado::tools {

// The y column is 64px wide plus 4px of padding. That is why a chart's svg takes at most 100%
// minus 68px, and why .reason and ul.bands are indented 68px: they line up under the plot. Marks
// are coloured by their kind class and then by their state class. A state written as two words
// becomes two classes, which is what the selector .mk.write.not.played matches. Printing hides the
// nav, the search and the tooltip, and lets the timeline grow to its full height and wrap.
const char* const REPORT_STYLE = R"css(
:root{font:14px/1.4 system-ui,sans-serif;color:#1b1f24;background:#fff}
body{margin:16px 24px;max-width:1180px}
h1{font-size:20px;margin:0 0 6px}h2{font-size:16px;margin:20px 0 8px;border-bottom:1px solid #d0d7de}
.verdict{font-weight:600;font-size:16px;margin:4px 0;padding:4px 8px;display:inline-block;border-radius:4px}
.verdict.passed{background:#dafbe1;color:#116329}.verdict.failed{background:#ffebe9;color:#a40e26}
.verdict.interrupted{background:#fff8c5;color:#7d4e00}
.fault{color:#a40e26}.heading{font:12px/1.5 ui-monospace,monospace;white-space:pre-wrap;color:#444}
nav a{margin-right:10px}
table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:3px 6px;vertical-align:top;border-bottom:1px solid #eee}
tr.failed td:nth-child(2){color:#a40e26;font-weight:600}tr.held td:nth-child(2){color:#116329}
.chart{display:flex;align-items:stretch;margin:2px 0}
.chart .y{width:64px;flex:none;display:flex;flex-direction:column;justify-content:space-between;text-align:right;padding-right:4px;font-size:11px;color:#57606a}
.chart svg{max-width:calc(100% - 68px);height:auto;background:#f6f8fa}
svg.axis{background:none}svg.axis text{font-size:10px;fill:#57606a}svg.axis path{stroke:#8c959f}
.gate{margin:6px 0 10px;break-inside:avoid}.gh{font-size:12px;color:#57606a}.gh b{color:#1b1f24}
.rtu{margin:6px 0 10px;break-inside:avoid}.rh{font-size:13px}
.reason{font:12px ui-monospace,monospace;color:#a40e26;margin-left:68px}
path.step{fill:none;stroke:#0969da;stroke-width:1.5}
rect.outage{fill:#ff8182;fill-opacity:.25}rect.band{fill:#cf222e}rect.run{fill:#dafbe1}
.mk.alarm{fill:#cf222e}.mk.rbe{fill:#8250df}.mk.write{fill:#1a7f37}.mk.write.refused,.mk.write.failed{fill:#cf222e}
.mk.write.not.played{fill:#8c959f}.mk.refusal{stroke:#cf222e;stroke-width:2;fill:none}
.mk.read{stroke:#bf8700;stroke-width:2}.mk.read.failed{stroke:#cf222e}
.k.alarm{color:#cf222e}.k.rbe{color:#8250df}.k.write{color:#1a7f37}.k.refusal{color:#cf222e}.k.read{color:#bf8700}.k.outage{color:#ff8182}
.legend{font-size:12px}.legend .k{margin-right:8px}
details.group>summary{cursor:pointer;font-weight:600;margin:8px 0 2px}
ul.bands{margin:2px 0 0 68px;padding-left:16px;font-size:12px}
pre{font:12px/1.35 ui-monospace,monospace;overflow-x:auto;background:#f6f8fa;padding:8px}
#lines{font:12px/1.35 ui-monospace,monospace;white-space:pre;overflow-x:auto;background:#f6f8fa;padding:8px;max-height:70vh;overflow-y:auto}
#lines .hit{background:#fff8c5}#lines .gap{color:#57606a;font-style:italic}
#tip{position:fixed;pointer-events:none;background:#1b1f24;color:#fff;font-size:12px;padding:3px 6px;border-radius:3px;white-space:pre}
@media print{body{margin:0;max-width:none}nav,.search,#tip{display:none}#lines{max-height:none;overflow:visible;white-space:pre-wrap}
.chart svg{max-width:100%}h2{break-after:avoid}}
)css";

// Any check that fails throws, so the function stops before setting data-ready. numbers maps an
// empty attribute to no fields, whereas data-r is split directly: three points with no raw value
// give ",,", which splits into three empty fields. The tooltip maps the pointer's x to a time, at
// = x / width × span. A binary search then finds the last point at or before that time: t = [0,
// 500, 2000] and at = 1200 give point 1. Printing opens the groups only when data-gates is at most
// 500.
const char* const REPORT_SCRIPT = R"js(
(function () {
  'use strict';
  function numbers(text) { return text === '' ? [] : text.split(','); }
  function checkSeries(svg) {
    var count = Number(svg.dataset.points);
    // Raw values may be empty (a value no RTU sent as such): one field per point all the same.
    var t = numbers(svg.dataset.t), h = numbers(svg.dataset.h);
    var r = count > 0 ? svg.dataset.r.split(',') : [];
    if (t.length !== count || h.length !== count || r.length !== count) {
      throw new Error('the trend of gate ' + svg.dataset.gate + ' lacks its series');
    }
    if (count > 0 && !svg.querySelector('path.step')) {
      throw new Error('the trend of gate ' + svg.dataset.gate + ' has no line');
    }
  }
  var trends = document.querySelectorAll('svg.trend');
  trends.forEach(checkSeries);

  // A closed group's gates are built when it is first opened.
  function build(group) {
    var later = group.querySelector('script.later');
    if (!later) { return; }
    later.insertAdjacentHTML('afterend', later.textContent);
    later.remove();
    group.querySelectorAll('svg.trend').forEach(checkSeries);
  }
  document.querySelectorAll('details.group').forEach(function (group) {
    group.addEventListener('toggle', function () { if (group.open) { build(group); } });
  });

  function seconds(ms) { return (ms / 1000).toFixed(3).replace(/\.?0+$/, '') + ' s'; }
  var tip = document.getElementById('tip');
  document.addEventListener('mousemove', function (event) {
    var svg = event.target.closest ? event.target.closest('svg.trend') : null;
    if (!svg || event.target.closest('.mk, rect.outage')) { tip.hidden = true; return; }
    var box = svg.getBoundingClientRect();
    var at = (event.clientX - box.left) / box.width * Number(svg.dataset.span);
    var t = numbers(svg.dataset.t).map(Number);
    var i = -1;
    for (var lo = 0, hi = t.length - 1; lo <= hi;) {
      var mid = (lo + hi) >> 1;
      if (t[mid] <= at) { i = mid; lo = mid + 1; } else { hi = mid - 1; }
    }
    if (i < 0 || at > Number(document.body.dataset.endedMs) + 1) { tip.hidden = true; return; }
    var host = numbers(svg.dataset.h)[i], raw = svg.dataset.r.split(',')[i];
    tip.textContent = seconds(at) + '\nhost ' + host + (raw !== undefined && raw !== '' ? '  RTU ' + raw : '') +
      '\nsince ' + seconds(t[i]);
    tip.style.left = (event.clientX + 12) + 'px';
    tip.style.top = (event.clientY + 12) + 'px';
    tip.hidden = false;
  });

  var search = document.getElementById('search');
  var found = document.getElementById('found');
  var lines = document.querySelectorAll('#lines > div');
  search.addEventListener('input', function () {
    var words = search.value.toLowerCase();
    var hits = 0;
    lines.forEach(function (line) {
      var hit = words === '' || line.textContent.toLowerCase().indexOf(words) >= 0;
      line.hidden = !hit;
      if (hit && words !== '') { hits++; }
    });
    found.textContent = words === '' ? '' : hits + ' of ' + lines.length + ' lines';
  });

  // Printing shows the gates' groups opened, for a plant small enough to print.
  window.addEventListener('beforeprint', function () {
    var groups = document.querySelectorAll('details.group');
    var gates = document.getElementById('gates');
    if (gates && Number(gates.dataset.gates) <= 500) {
      groups.forEach(function (group) { build(group); group.open = true; });
    }
  });
  document.documentElement.dataset.ready = String(trends.length);
  document.documentElement.dataset.readyMs = String(Math.round(performance.now()));
})();
)js";

}  // namespace dedado::tools
