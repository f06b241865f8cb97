// The contrast of every visible text in the page against what is painted behind it, from
// computed colours. Run in the page: `page.evaluate(scanContrast, 4.5)` gives the texts below
// the ratio.
//
// What is behind a text is the stack of boxes under its middle (document.elementsFromPoint with
// every box hit-testable), composited bottom-up: each box's background colour and gradient
// stops with its alpha times the opacity of the box and its ancestors, down to the first opaque
// box. A picture or canvas in the stack stands for the lightest, darkest and middle pixels it
// shows under the text; a gradient for each of its stops. The text's own colour (with its alpha
// and opacity) is laid over each such backdrop and the lowest ratio counts. Text covered by a
// box with a background (an open dialog's veil), disabled controls and hidden text are skipped.
export function scanContrast(minimum) {
  const probe = document.createElement("canvas");
  probe.width = probe.height = 1;
  const probeContext = probe.getContext("2d", { willReadFrequently: true });
  const parsed = new Map();
  // [r, g, b, a] with r, g, b in 0-255 and a in 0-1, of any CSS colour.
  const rgba = (css) => {
    let value = parsed.get(css);
    if (value) return value;
    probeContext.clearRect(0, 0, 1, 1);
    probeContext.fillStyle = "rgba(0, 0, 0, 0)";
    probeContext.fillStyle = css;
    probeContext.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = probeContext.getImageData(0, 0, 1, 1).data;
    value = [r, g, b, a / 255];
    parsed.set(css, value);
    return value;
  };
  const channel = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const ratio = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a), 1];
  const hex = (c) =>
    `#${c
      .slice(0, 3)
      .map((v) => Math.round(v).toString(16).padStart(2, "0"))
      .join("")}`;

  const opacityCache = new Map();
  const opacity = (element) => {
    if (element?.nodeType !== 1) return 1;
    let value = opacityCache.get(element);
    if (value === undefined) {
      value = Number(getComputedStyle(element).opacity) * opacity(element.parentElement);
      opacityCache.set(element, value);
    }
    return value;
  };

  // Samples of what a picture or canvas shows inside `rect`, as colours.
  const sampler = document.createElement("canvas");
  const samplerContext = sampler.getContext("2d", { willReadFrequently: true });
  const pixelsUnder = (element, rect) => {
    const box = element.getBoundingClientRect();
    const left = Math.max(rect.left, box.left);
    const top = Math.max(rect.top, box.top);
    const right = Math.min(rect.right, box.right);
    const bottom = Math.min(rect.bottom, box.bottom);
    if (right - left < 1 || bottom - top < 1 || box.width < 1 || box.height < 1) return null;
    sampler.width = Math.max(1, Math.round(box.width));
    sampler.height = Math.max(1, Math.round(box.height));
    samplerContext.clearRect(0, 0, sampler.width, sampler.height);
    try {
      samplerContext.drawImage(element, 0, 0, sampler.width, sampler.height);
      const data = samplerContext.getImageData(
        Math.floor(left - box.left),
        Math.floor(top - box.top),
        Math.max(1, Math.round(right - left)),
        Math.max(1, Math.round(bottom - top)),
      ).data;
      const colours = [];
      for (let i = 0; i < data.length; i += 4) colours.push([data[i], data[i + 1], data[i + 2], data[i + 3] / 255]);
      const shown = colours.filter((c) => c[3] > 0.05);
      if (shown.length === 0) return [];
      shown.sort((a, b) => luminance(a) - luminance(b));
      return [shown[0], shown[Math.floor(shown.length / 2)], shown[shown.length - 1]];
    } catch {
      return [
        [0, 0, 0, 1],
        [255, 255, 255, 1],
      ];
    }
  };

  const COLOUR_TOKEN = /(?:rgba?|hsla?|oklch|oklab|lab|lch|color)\([^()]*\)|#[0-9a-f]{3,8}\b|\btransparent\b/gi;
  // The colours one box paints behind what lies over it; null when it paints nothing.
  const layerOf = (element, rect) => {
    const style = getComputedStyle(element);
    const alpha = opacity(element);
    const tint = (c) => [c[0], c[1], c[2], c[3] * alpha];
    const candidates = [];
    const background = rgba(style.backgroundColor);
    if (background[3] > 0) candidates.push(tint(background));
    const image = style.backgroundImage;
    if (image && image !== "none") {
      const stops = (image.match(COLOUR_TOKEN) ?? []).map(rgba);
      if (stops.length > 0) {
        const base = candidates.pop();
        for (const stop of stops) candidates.push(base ? over(tint(stop), base) : tint(stop));
      }
    }
    if (["IMG", "CANVAS", "VIDEO"].includes(element.tagName)) {
      const pixels = pixelsUnder(element, rect);
      if (pixels === null) return candidates.length ? candidates : null;
      for (const p of pixels) candidates.push(tint(p));
    }
    return candidates.length ? candidates : null;
  };

  const composite = (layers) => {
    // From the top down to the first opaque layer, then back up.
    let start = layers.findIndex((l) => l.every((c) => c[3] >= 0.999));
    if (start < 0) start = layers.length;
    let backdrops =
      start < layers.length ? layers[start] : [rgba(getComputedStyle(document.documentElement).backgroundColor)];
    for (let i = start - 1; i >= 0; i--) {
      const next = [];
      for (const colour of layers[i]) for (const below of backdrops) next.push(over(colour, below));
      next.sort((a, b) => luminance(a) - luminance(b));
      backdrops = next.length > 6 ? [next[0], next[Math.floor(next.length / 2)], next[next.length - 1]] : next;
    }
    return backdrops;
  };

  const all = document.createElement("style");
  all.textContent = "*, *::before, *::after { pointer-events: auto !important; }";
  document.head.append(all);
  const offenders = [];
  const seen = new Set();
  try {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const targets = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.textContent.trim() && node.parentElement) targets.push({ node, element: node.parentElement });
    }
    for (const input of document.querySelectorAll("input:not([type=hidden]), textarea")) {
      if (["checkbox", "radio", "range", "file", "color"].includes(input.type)) continue;
      if (input.value || input.placeholder) targets.push({ node: null, element: input });
    }
    for (const { node, element } of targets) {
      if (element.closest("script, style, noscript, svg, [aria-hidden=true], :disabled, [aria-disabled=true]"))
        continue;
      if (!element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
      const range = node ? document.createRange() : null;
      range?.selectNodeContents(node);
      let rect = (range ?? element).getBoundingClientRect();
      if (rect.width <= 1 || rect.height <= 1) continue;
      if (rect.bottom < 0 || rect.top > innerHeight || rect.right < 0 || rect.left > innerWidth) {
        element.scrollIntoView({ block: "center", inline: "center", behavior: "instant" });
        rect = (range ?? element).getBoundingClientRect();
      }
      const x = Math.min(Math.max(rect.left + rect.width / 2, 0), innerWidth - 1);
      const y = Math.min(Math.max(rect.top + rect.height / 2, 0), innerHeight - 1);
      const stack = document.elementsFromPoint(x, y);
      const at = stack.findIndex((e) => e === element || element.contains(e));
      if (at < 0) continue; // clipped away or off the screen
      const covered = stack.slice(0, at).some((e) => !element.contains(e) && layerOf(e, rect) !== null);
      if (covered) continue;
      const below = stack.slice(at).filter((e) => !(e !== element && element.contains(e)));
      const layers = below.map((e) => layerOf(e, rect)).filter((l) => l !== null);
      const backdrops = composite(layers);
      const style = getComputedStyle(element);
      const placeholder = !node && !element.value;
      const colour = rgba(placeholder ? getComputedStyle(element, "::placeholder").color : style.color);
      const ink = [colour[0], colour[1], colour[2], colour[3] * opacity(element)];
      let worst = null;
      for (const backdrop of backdrops) {
        const value = ratio(over(ink, backdrop), backdrop);
        if (!worst || value < worst.value) worst = { value, backdrop, text: over(ink, backdrop) };
      }
      if (!worst || worst.value >= minimum) continue;
      const text = (node ? node.textContent : element.value || element.placeholder).trim().replace(/\s+/g, " ");
      const where = [];
      for (let e = element; e && e !== document.body && where.length < 4; e = e.parentElement) {
        const data = [...e.attributes].find((a) => a.name.startsWith("data-") || a.name === "role");
        if (data) where.unshift(`${e.tagName.toLowerCase()}[${data.name}${data.value ? `=${data.value}` : ""}]`);
      }
      const key = `${text}|${where.join(" ")}|${worst.value.toFixed(2)}`;
      if (seen.has(key)) continue;
      seen.add(key);
      offenders.push({
        text: text.slice(0, 48),
        where: where.join(" ") || element.tagName.toLowerCase(),
        colour: hex(worst.text),
        backdrop: hex(worst.backdrop),
        ratio: Math.round(worst.value * 100) / 100,
      });
    }
  } finally {
    all.remove();
  }
  return offenders;
}

// Run in the page: whether the effect canvases show nothing inside an open dialog or list. The
// seasonal layers look for them a few times a second and erase them band by band, so a scan
// right after one opens could find a flake behind it. The rounded corners are left out.
export function effectsClearOfOverlays() {
  const overlays = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"], [data-popover]')];
  for (const canvas of document.querySelectorAll("[data-seasonal-canvas]")) {
    if (canvas.width === 0 || canvas.height === 0) continue;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) continue;
    const ratio = canvas.width / innerWidth;
    for (const overlay of overlays) {
      const box = overlay.getBoundingClientRect();
      const inset = Number.parseFloat(getComputedStyle(overlay).borderTopLeftRadius) || 0;
      const left = Math.max(0, box.left + inset);
      const top = Math.max(0, box.top + inset);
      const right = Math.min(innerWidth, box.right - inset);
      const bottom = Math.min(innerHeight, box.bottom - inset);
      if (right - left < 1 || bottom - top < 1) continue;
      const { data } = ctx.getImageData(
        Math.floor(left * ratio),
        Math.floor(top * ratio),
        Math.max(1, Math.floor((right - left) * ratio)),
        Math.max(1, Math.floor((bottom - top) * ratio)),
      );
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) return false;
    }
  }
  return true;
}
