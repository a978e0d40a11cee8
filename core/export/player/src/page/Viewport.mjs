export class Viewport {}
