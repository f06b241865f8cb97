// In-page steps of the seasonal frame-rate benchmark, shared by the Chromium and WebKitGTK drivers.
// Each is the body of a function; the last argument of the async ones is the callback.

// Sets the clock, puts three stand-in cards into the dashboard (the play screen's cards, for the
// snow to settle on) and opens or closes the account dialog.
const PREPARE = `
const [clock, dialog] = arguments;
window.__KELO_CLOCK__.set(clock);
document.documentElement.dataset.theme = 'dark';
const view = document.querySelector('[data-view="dashboard"]');
if (view && !view.querySelector('[data-bench-card]')) {
  view.insertAdjacentHTML('beforeend', '<div style="display:grid;grid-template-columns:2fr 1fr;gap:16px;margin-top:96px">'
    + '<div data-bench-card class="kelo-panel rounded-2xl" style="height:220px"></div>'
    + '<div data-bench-card class="kelo-panel rounded-2xl" style="height:220px"></div>'
    + '<div data-bench-card class="kelo-panel rounded-2xl" style="height:140px;grid-column:span 2"></div></div>');
}
const open = document.querySelector('[role="dialog"]') !== null;
if (dialog !== open) {
  if (dialog) document.querySelector('[data-topbar="account"]').click();
  else document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
}
return { cards: document.querySelectorAll('[data-bench-card]').length, layers: [...document.querySelectorAll('[data-seasonal-layer]')].map((e) => e.dataset.seasonalLayer) };
`;

// Counts animation frames over the given seconds with the page's own frame times.
const MEASURE = `
const [seconds, done] = arguments;
const times = [];
requestAnimationFrame(function frame(t) {
  times.push(t);
  if (t - times[0] < seconds * 1000) requestAnimationFrame(frame);
  else {
    const gaps = times.slice(1).map((x, i) => x - times[i]).sort((a, b) => a - b);
    done(JSON.stringify({ fps: (times.length - 1) / ((t - times[0]) / 1000), p95: gaps[Math.floor(gaps.length * 0.95)], longest: gaps[gaps.length - 1] }));
  }
});
`;

// What any full-window canvas redrawn every frame costs here: one that draws a single moving square.
const FLOOR = `
const [seconds, done] = arguments;
const canvas = document.createElement('canvas');
canvas.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;z-index:40;pointer-events:none';
canvas.width = innerWidth;
canvas.height = innerHeight;
document.body.appendChild(canvas);
const ctx = canvas.getContext('2d');
const times = [];
requestAnimationFrame(function frame(t) {
  times.push(t);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#fff';
  ctx.fillRect((t / 5) % canvas.width, 300, 20, 20);
  if (t - times[0] < seconds * 1000) requestAnimationFrame(frame);
  else {
    canvas.remove();
    done(JSON.stringify({ fps: (times.length - 1) / ((t - times[0]) / 1000) }));
  }
});
`;

module.exports = { PREPARE, MEASURE, FLOOR };
