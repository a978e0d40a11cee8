// The default look of the viewer's parts, inserted once per page into a style sheet of its own. A group goes in
// only when no rule with its first selector exists, so a page's own rules win.
const GROUPS = [
  ['.mivo-viewport{background:radial-gradient(#ccc,#222);width:100%;height:100%;margin:auto;position:relative;touch-action:none;}'],
  ['.mivo-canvas{position:absolute;left:0;top:0;}'],
  [
    '.mivo-button{min-width:100px;max-width:250px;width:100%;height:24px;background:rgba(0,0,0,.3);color:#fff;text-shadow:1px 1px 4px #000;border:2px solid rgba(255,255,255,.7);border-radius:12px;font-size:12px;z-index:2;position:relative;margin:2px;padding:0 8px 0 8px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;cursor:pointer;}',
    '.mivo-button:hover{background:rgba(0,0,0,.5);border-color:#fff;}',
    '.mivo-button:focus{outline:0 !important;}',
    '@keyframes mivo-fadeIn{from{opacity:0;}to{opacity:1;}}',
  ],
  ['.mivo-ul{left:8px;top:8px;margin:0;padding:0;list-style:none;position:absolute;z-index:2;}'],
  [
    '.mivo-error{width:100%;height:100%;position:absolute;z-index:1;}',
    '.mivo-error-container{display:table;width:100%;height:100%;color:#fff;font-family:Verdana,Helvetica,Arial,Serif;background:#3777bc;}',
    '.mivo-error-container-text{display:table-cell;text-align:center;vertical-align:middle;}',
    '.mivo-error a{color:#fff;}',
    '.mivo-error-container-h1{font-size:32pt;font-weight:bold;}',
    '.mivo-error-container-h2{font-size:20pt;}',
    '.mivo-error-container-h3{font-size:14pt;margin-top:50px;}',
  ],
  ['.mivo-progressBar{position:absolute;width:100%;height:6px;background-color:rgba(0, 0, 0, 0.3);}'],
  ['.mivo-progressIndicator{position:absolute;width:0%;height:100%;background:linear-gradient(to right, #222, #3777bc);}'],
  [
    '.mivo-fullscreen{width:32px;height:32px;position:absolute;right:10px;top:10px;cursor:pointer;}',
    '.mivo-fullscreen path{fill:#ddd;stroke:#666;stroke-width:1px;}',
    '.mivo-fullscreen:hover path{fill:#fff;}',
    '.mivo-fullscreen:active{transform:scale(0.95);}',
    '.mivo-fullscreen-on .mivo-fullscreen-off-group{display:none;}',
    '.mivo-fullscreen-off .mivo-fullscreen-on-group{display:none;}',
  ],
];

function firstSelector(rule) {
  return rule.slice(0, rule.indexOf('{')).trim();
}

// The selectors of every readable sheet; a sheet of another origin throws on `cssRules` and is skipped.
function existingSelectors(document) {
  const selectors = new Set();
  for (const sheet of document.styleSheets) {
    let rules;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of rules ?? []) {
      if (rule.selectorText) for (const selector of rule.selectorText.split(',')) selectors.add(selector.trim());
      else if (rule.name) selectors.add(`@keyframes ${rule.name}`);
    }
  }
  return selectors;
}

const inserted = new WeakSet();

export function insertDefaultStyles(document) {
  if (inserted.has(document)) return;
  inserted.add(document);
  const selectors = existingSelectors(document);
  const style = document.createElement('style');
  document.head.appendChild(style);
  for (const group of GROUPS) {
    if (selectors.has(firstSelector(group[0]))) continue;
    for (const rule of group) style.sheet.insertRule(rule, style.sheet.cssRules.length);
  }
}

// Whether the page's sheets hold the keyframes the buttons fade in with.
export function hasFadeInKeyframes(document) {
  return existingSelectors(document).has('@keyframes mivo-fadeIn');
}
